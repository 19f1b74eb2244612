#pragma once

#include <vector>

#include "support/Geometry.h"

namespace tervala {

// A path of lines, cubic curves and ovals, in the coordinates of the image it is drawn in.
struct VectorPath {
    struct Element {
        enum class Kind { moveTo, lineTo, curveTo, ovalInRect };

        Kind kind = Kind::moveTo;
        Point to;
        Point control1;
        Point control2;
        Rect rect;

        bool operator==(const Element&) const = default;
    };

    std::vector<Element> elements;

    void moveTo(Point to) { add(Element::Kind::moveTo, to); }
    void lineTo(Point to) { add(Element::Kind::lineTo, to); }
    void curveTo(Point to, Point control1, Point control2) {
        add(Element::Kind::curveTo, to, control1, control2);
    }
    void appendOvalInRect(Rect rect) { add(Element::Kind::ovalInRect, {}, {}, {}, rect); }

    bool operator==(const VectorPath&) const = default;

private:
    void add(Element::Kind kind, Point to, Point control1 = {}, Point control2 = {},
             Rect rect = {}) {
        elements.push_back(Element{kind, to, control1, control2, rect});
    }
};

}  // namespace tervala
