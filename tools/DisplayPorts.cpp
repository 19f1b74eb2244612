#include "tools/DisplayPorts.h"

#include <stdexcept>

#include "platform/qt/QtToastPanel.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyEventPoster.h"
#include "platform/x11/X11KeyLayouts.h"
#include "platform/x11/X11SecureInput.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11clipboard/X11Pasteboard.h"

namespace tervala::tools {

namespace {

// A connection of its own for each X11 port, since some read on threads of their own.
std::unique_ptr<x11::X11Connection> display() {
    std::unique_ptr<x11::X11Connection> connection = x11::X11Connection::open();
    if (!connection) {
        throw std::runtime_error("no X11 display: the desktop program runs on X11 (DISPLAY)");
    }
    return connection;
}

std::unique_ptr<x11::X11KeyEventPoster> syntheticKeys() {
    std::unique_ptr<x11::X11KeyEventPoster> poster = x11::X11KeyEventPoster::open(display());
    if (!poster) {
        throw std::runtime_error("the X server has no XTest extension for synthetic keys");
    }
    return poster;
}

}  // namespace

DisplayPorts DisplayPorts::x11(const Context& context) {
    auto workspace = std::make_unique<x11::X11Workspace>(display(), context.desktopWorkspace);
    x11::X11Workspace& windows = *workspace;
    DisplayPorts ports{
        .sharedParts = {},
        .keyLayouts = std::make_unique<x11::X11KeyLayouts>(display()),
        .secureInput = std::make_unique<x11::X11SecureInput>(display()),
        .hotKeys = std::make_unique<x11::X11HotKeys>(context.loop, display()),
        .keyboard = syntheticKeys(),
        .pasteboard = std::make_unique<x11clipboard::X11Pasteboard>(),
        .toastPanel = std::make_unique<qt::QtToastPanel>(),
        .workspace = std::move(workspace),
        .activeWindowOrigin = [&windows] { return windows.activeWindowOrigin(); },
        .applicationsWithWindows = [&windows] { return windows.applicationsWithWindows(); },
        .press = {}};
    return ports;
}

}  // namespace tervala::tools
