#pragma once

#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/VectorPath.h"
#include "support/Geometry.h"

namespace tervala {

// An image described by the paths it strokes and fills, in order.
struct VectorImage {
    enum class LineCap { butt, round };
    enum class LineJoin { miter, round };

    struct Step {
        enum class Paint { stroke, fill };

        VectorPath path;
        Paint paint = Paint::stroke;
        Color color;
        double lineWidth = 1;
        LineCap lineCap = LineCap::butt;
        LineJoin lineJoin = LineJoin::miter;

        bool operator==(const Step&) const = default;
    };

    Size size;
    // False: the origin is at the lower left and y goes up.
    bool flipped = false;
    std::vector<Step> steps;
    // A template image is coloured by the system and only its alpha is used.
    bool isTemplate = false;
    std::string accessibilityDescription;

    bool operator==(const VectorImage&) const = default;
};

}  // namespace tervala
