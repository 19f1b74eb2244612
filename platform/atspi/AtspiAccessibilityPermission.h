#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AccessibilityPermission.h"

namespace tervala::atspi {

// On this desktop the permission is the accessibility bus being switched on (the IsEnabled
// property of org.a11y.Status): toolkits such as Qt and Chromium expose their fields only
// then. Asking with the prompt switches it on, which the desktop keeps for the user; programs
// started before that must be started again to be seen, and the log names those running.
class AtspiAccessibilityPermission final : public AccessibilityPermission {
public:
    // The names of the running applications with windows that are not on the accessibility bus.
    using UnseenApplications = std::function<std::vector<std::string>()>;

    explicit AtspiAccessibilityPermission(UnseenApplications unseenApplications = {})
        : unseenApplications_(std::move(unseenApplications)) {}

    bool isProcessTrusted() const override;
    bool isProcessTrustedWithPrompt() override;

private:
    std::string unseenNames() const;

    UnseenApplications unseenApplications_;
};

}  // namespace tervala::atspi
