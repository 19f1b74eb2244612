#include "platform/qt/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

namespace tervala::qt {

ScreenSpace ScreenSpace::current() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return ScreenSpace(primary ? QRectF(primary->geometry()) : QRectF());
}

Rect ScreenSpace::toSystem(const QRectF& rect) const {
    return {rect.x() - primary_.x(), primary_.bottom() - rect.bottom(), rect.width(),
            rect.height()};
}

QRectF ScreenSpace::toQt(const Rect& rect) const {
    return {primary_.x() + rect.x, primary_.bottom() - rect.maxY(), rect.width, rect.height};
}

Point ScreenSpace::toSystem(const QPointF& point) const {
    return {point.x() - primary_.x(), primary_.bottom() - point.y()};
}

}  // namespace tervala::qt
