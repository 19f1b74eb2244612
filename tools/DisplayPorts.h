#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HotKeys.h"
#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/SecureEventInput.h"
#include "platform/ToastPanel.h"
#include "platform/Workspace.h"
#include "platform/atspi/AtspiAccessibility.h"
#include "support/Defaults.h"

namespace tervala::tools {

// The ports whose backend depends on the display server, made for X11 or for a native Wayland
// session, and what that session lacks.
struct DisplayPorts {
    // What the two kinds of session are made from.
    struct Context {
        EventLoop& loop;
        atspi::AtspiAccessibility& accessibility;
        // The desktop's own workspace: this program's pid, opening addresses.
        Workspace& desktopWorkspace;
        // The path the desktop's own key bindings run.
        std::string programPath;
        // Where a portal's restore token is kept.
        Defaults& defaults;
    };

    // X11, or XWayland where Qt runs on it; fails with a plain message where there is no X11
    // display or no XTest.
    static DisplayPorts x11(const Context& context);
    // The compositor's protocols, each detected from its globals; what is missing is logged
    // and listed, and its port stands in doing nothing.
    static DisplayPorts wayland(const Context& context);

    // What several ports share (a portal session), first so that it goes last.
    std::vector<std::shared_ptr<void>> sharedParts;
    std::unique_ptr<InputSources> keyLayouts;
    std::unique_ptr<SecureEventInput> secureInput;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<KeyEventPoster> keyboard;
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<ToastPanel> toastPanel;
    std::unique_ptr<Workspace> workspace;
    // Where the active window's top-left corner is on the screen, where the display says.
    atspi::AtspiAccessibility::WindowOrigin activeWindowOrigin;
    // The running applications with windows, where the display lists them.
    std::function<std::vector<RunningApplication>()> applicationsWithWindows;
    // A press named by the `press` command ("quick", "quality"); tells whether it was taken.
    std::function<bool(const std::string& word)> press;
};

}  // namespace tervala::tools
