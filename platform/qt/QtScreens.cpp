#include "platform/qt/QtScreens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/qt/ScreenSpace.h"

namespace tervala::qt {

namespace {

Screen describe(const QScreen& screen, const ScreenSpace& space) {
    return {space.toSystem(QRectF(screen.geometry())),
            space.toSystem(QRectF(screen.availableGeometry()))};
}

}  // namespace

std::vector<Screen> QtScreens::screens() const {
    const ScreenSpace space = ScreenSpace::current();
    std::vector<Screen> result;
    // Qt lists the primary screen first, as the port wants.
    const auto all = QGuiApplication::screens();
    result.reserve(static_cast<std::size_t>(all.size()));
    for (const QScreen* screen : all) {
        result.push_back(describe(*screen, space));
    }
    return result;
}

std::optional<Screen> QtScreens::mainScreen() const {
    const QWindow* focused = QGuiApplication::focusWindow();
    const QScreen* screen = focused ? focused->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    return describe(*screen, ScreenSpace::current());
}

Point QtScreens::mouseLocation() const {
    return ScreenSpace::current().toSystem(QPointF(QCursor::pos()));
}

}  // namespace tervala::qt
