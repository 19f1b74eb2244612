#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/Workspace.h"
#include "platform/x11/X11Connection.h"
#include "support/Geometry.h"

namespace tervala::x11 {

// The application in front is the one that owns the window the window manager calls active
// (EWMH _NET_ACTIVE_WINDOW): its process from _NET_WM_PID, its name from the class of
// WM_CLASS. Everything else is the desktop's own workspace.
class X11Workspace final : public Workspace {
public:
    X11Workspace(std::unique_ptr<X11Connection> connection, Workspace& desktop)
        : connection_(std::move(connection)), desktop_(desktop) {}

    std::optional<RunningApplication> frontmostApplication() const override;
    // Where the active window's top-left corner is on the screen (top-left origin), for
    // toolkits that place text in their window only.
    std::optional<Point> activeWindowOrigin() const;
    // One for each process that has a window the window manager manages (EWMH _NET_CLIENT_LIST),
    // in the order of their first windows.
    std::vector<RunningApplication> applicationsWithWindows() const;
    int processIdentifier() const override { return desktop_.processIdentifier(); }
    bool isStopped(int processIdentifier) const override {
        return desktop_.isStopped(processIdentifier);
    }
    bool openURL(const std::string& url) override { return desktop_.openURL(url); }

private:
    // Call under the connection's lock.
    std::optional<XWindow> activeWindow() const;

    std::unique_ptr<X11Connection> connection_;
    Workspace& desktop_;
};

}  // namespace tervala::x11
