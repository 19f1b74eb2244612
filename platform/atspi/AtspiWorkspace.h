#pragma once

#include <functional>

#include "platform/Workspace.h"
#include "platform/atspi/AtspiAccessibility.h"

namespace tervala::atspi {

// The application in front where the display tells no client which window is active (Wayland):
// the one whose window the accessibility bus marks active. Everything else is the desktop's
// own workspace, and what the session lacks is said with it, as it is when asked (a portal's
// answer may change it).
class AtspiWorkspace final : public Workspace {
public:
    AtspiWorkspace(AtspiAccessibility& accessibility, Workspace& desktop,
                   std::function<std::vector<std::string>()> limits)
        : accessibility_(accessibility), desktop_(desktop), limits_(std::move(limits)) {}

    std::optional<RunningApplication> frontmostApplication() const override {
        return accessibility_.activeApplication();
    }
    int processIdentifier() const override { return desktop_.processIdentifier(); }
    bool isStopped(int processIdentifier) const override {
        return desktop_.isStopped(processIdentifier);
    }
    bool openURL(const std::string& url) override { return desktop_.openURL(url); }
    std::vector<std::string> desktopLimits() const override { return limits_(); }

private:
    AtspiAccessibility& accessibility_;
    Workspace& desktop_;
    std::function<std::vector<std::string>()> limits_;
};

}  // namespace tervala::atspi
