#pragma once

#include <QPointF>
#include <QRectF>

#include "support/Geometry.h"

namespace tervala::qt {

// Converts between the system's screen space (origin at the bottom-left of the primary
// screen, y up) and Qt's (origin at the top-left of the virtual desktop, y down).
class ScreenSpace {
public:
    // primary: the primary screen's geometry in Qt's space.
    explicit ScreenSpace(const QRectF& primary) : primary_(primary) {}
    // The space of the screens Qt knows now; a desktop without screens has an empty primary.
    static ScreenSpace current();

    Rect toSystem(const QRectF& rect) const;
    QRectF toQt(const Rect& rect) const;
    Point toSystem(const QPointF& point) const;

private:
    QRectF primary_;
};

}  // namespace tervala::qt
