#pragma once

#include "platform/AccessibilityPermission.h"

namespace tervala::atspi {

// On this desktop the permission is the accessibility bus being switched on (the IsEnabled
// property of org.a11y.Status): toolkits such as Qt and Chromium expose their fields only
// then. Asking with the prompt switches it on, which the desktop keeps for the user; programs
// started before that must be started again to be seen.
class AtspiAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isProcessTrusted() const override;
    bool isProcessTrustedWithPrompt() override;
};

}  // namespace tervala::atspi
