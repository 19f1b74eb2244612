#pragma once

#include "platform/AccessibilityPermission.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// Without the accessibility interface the program is never trusted, so its screens say what
// is missing.
class StandInAccessibilityPermission final : public AccessibilityPermission {
public:
    StandInAccessibilityPermission() {
        announceStandIn("the accessibility permission", "the program reports it as missing");
    }

    bool isProcessTrusted() const override { return false; }
    bool isProcessTrustedWithPrompt() override { return false; }
};

}  // namespace tervala::standin
