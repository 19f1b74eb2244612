#pragma once

#include <optional>

#include "platform/ViewStyle.h"

namespace tervala {

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    bool operator==(const EdgeInsets&) const = default;

    static EdgeInsets all(double inset) { return {inset, inset, inset, inset}; }
    static EdgeInsets symmetric(double horizontal, double vertical) {
        return {vertical, horizontal, vertical, horizontal};
    }
};

// A filled (and optionally outlined) shape drawn behind a node.
struct Shape {
    enum class Kind { circle, roundedRectangle };

    Kind kind = Kind::roundedRectangle;
    double cornerRadius = 0;
    ViewColor fill = ViewColor::secondary;
    double fillOpacity = 1;
    std::optional<ViewColor> stroke{};
    double strokeOpacity = 1;
    double strokeWidth = 1;
    bool operator==(const Shape&) const = default;
};

// What surrounds a node's own content, applied from the inside out: padding, then the frame,
// then the background.
struct ViewDecoration {
    EdgeInsets padding{};
    std::optional<double> width{};
    std::optional<double> height{};
    // Stretches to the width its container offers, content at the leading edge.
    bool fillsWidth = false;
    std::optional<Shape> background{};
    bool operator==(const ViewDecoration&) const = default;
};

}  // namespace tervala
