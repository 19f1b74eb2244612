#pragma once

#include "platform/AccessibilityPermission.h"

namespace tervala::sim {

class SimAccessibilityPermission final : public AccessibilityPermission {
public:
    bool isProcessTrusted() const override { return trusted; }
    bool isProcessTrustedWithPrompt() override {
        ++prompts;
        return trusted;
    }

    bool trusted = false;
    int prompts = 0;
};

}  // namespace tervala::sim
