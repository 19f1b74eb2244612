#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessibilityPermission.h"

namespace tervala::atspi {

// On this desktop the permission is the accessibility bus being switched on (the IsEnabled
// property of org.a11y.Status): toolkits such as Qt and Chromium expose their fields only
// then. Asking with the prompt switches it on, which the desktop keeps for the user; programs
// started before that must be started again to be seen, and the log names those running. The
// answer is a round trip through the session bus, asked several times a press, so it is kept
// until the status says it changed (its change signal, or the accessibility bus coming or going),
// heard on the main thread's GLib context, which Qt's loop turns. Made, asked and destroyed on
// the main thread.
class AtspiAccessibilityPermission final : public AccessibilityPermission {
public:
    // The names of the running applications with windows that are not on the accessibility bus.
    using UnseenApplications = std::function<std::vector<std::string>()>;

    explicit AtspiAccessibilityPermission(UnseenApplications unseenApplications = {});
    ~AtspiAccessibilityPermission() override;
    AtspiAccessibilityPermission(const AtspiAccessibilityPermission&) = delete;
    AtspiAccessibilityPermission& operator=(const AtspiAccessibilityPermission&) = delete;

    bool isProcessTrusted() const override;
    bool isProcessTrustedWithPrompt() override;

private:
    // The subscription to the status's changes; it forgets the kept answer on each.
    class StatusWatch;

    std::string unseenNames() const;

    UnseenApplications unseenApplications_;
    // Absent until asked, and again after a change was heard; kept only while changes are heard.
    mutable std::optional<bool> enabled_;
    std::unique_ptr<StatusWatch> watch_;
};

}  // namespace tervala::atspi
