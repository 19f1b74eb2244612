#include "platform/x11/X11Workspace.h"

#include <set>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tervala::x11 {

namespace {

// The first 32-bit item of a window property.
std::optional<unsigned long> cardinal(X11Connection& connection, XWindow window, const char* name,
                                      Atom type) {
    const std::vector<unsigned long> items = connection.longItems(window, name, type, 1);
    return items.empty() ? std::nullopt : std::optional<unsigned long>(items.front());
}

std::optional<std::string> windowClass(X11Connection& connection, XWindow window) {
    XClassHint hint{};
    std::optional<std::string> name;
    connection.trapped([&] {
        if (XGetClassHint(connection.display(), window, &hint) != 0 && hint.res_class != nullptr) {
            name = hint.res_class;
        }
    });
    if (hint.res_name != nullptr) {
        XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
        XFree(hint.res_class);
    }
    return name;
}

// The windows the window manager manages (EWMH _NET_CLIENT_LIST), oldest first.
std::vector<XWindow> clientWindows(X11Connection& connection) {
    // The longest list one call takes, in 32-bit items: far more windows than a desktop holds.
    constexpr long mostItems = 1 << 16;
    return connection.longItems(connection.root(), "_NET_CLIENT_LIST", XA_WINDOW, mostItems);
}

// Where the window lies on the screen; absent once it is gone (BadWindow).
std::optional<Rect> frameOf(X11Connection& connection, XWindow window) {
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    XWindow child = None;
    bool found = false;
    const int error = connection.trapped([&] {
        found = XGetWindowAttributes(connection.display(), window, &attributes) != 0 &&
                XTranslateCoordinates(connection.display(), window, connection.root(), 0, 0, &x, &y,
                                      &child) != False;
    });
    if (error != 0 || !found) {
        return std::nullopt;
    }
    return Rect{static_cast<double>(x), static_cast<double>(y),
                static_cast<double>(attributes.width), static_cast<double>(attributes.height)};
}

std::optional<RunningApplication> owner(X11Connection& connection, XWindow window) {
    const std::optional<unsigned long> pid =
        cardinal(connection, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    return RunningApplication{.processIdentifier = static_cast<int>(*pid),
                              .bundleIdentifier = windowClass(connection, window),
                              .windowFrame = frameOf(connection, window)};
}

}  // namespace

std::optional<XWindow> X11Workspace::activeWindow() const {
    const std::optional<unsigned long> active =
        cardinal(*connection_, connection_->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == None) {
        return std::nullopt;
    }
    return static_cast<XWindow>(*active);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    std::lock_guard lock(connection_->lock());
    const std::optional<XWindow> window = activeWindow();
    if (!window) {
        return std::nullopt;
    }
    return owner(*connection_, *window);
}

std::optional<Point> X11Workspace::activeWindowOrigin() const {
    std::lock_guard lock(connection_->lock());
    const std::optional<XWindow> window = activeWindow();
    const std::optional<Rect> frame = window ? frameOf(*connection_, *window) : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    return Point{frame->x, frame->y};
}

std::vector<RunningApplication> X11Workspace::applicationsWithWindows() const {
    std::lock_guard lock(connection_->lock());
    std::vector<RunningApplication> applications;
    std::set<int> seen;
    for (const XWindow window : clientWindows(*connection_)) {
        std::optional<RunningApplication> application = owner(*connection_, window);
        if (application && seen.insert(application->processIdentifier).second) {
            applications.push_back(std::move(*application));
        }
    }
    return applications;
}

}  // namespace tervala::x11
