#pragma once

namespace tervala {

// Whether this process may use the accessibility interface and watch the keyboard.
class AccessibilityPermission {
public:
    virtual ~AccessibilityPermission() = default;

    virtual bool isProcessTrusted() const = 0;
    // Asks the system to show its prompt that leads the user to the permission; tells whether
    // the process is trusted now.
    virtual bool isProcessTrustedWithPrompt() = 0;
};

}  // namespace tervala
