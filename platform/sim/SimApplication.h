#pragma once

#include <optional>

#include "platform/Application.h"

namespace tervala::sim {

// The application object of the simulated desktop: it records what the program set and lets
// a test or scenario play the platform's callbacks.
class SimApplication final : public Application {
public:
    void setDelegate(ApplicationDelegate* newDelegate) override { delegate = newDelegate; }
    void setActivationPolicy(ActivationPolicy policy) override { activationPolicy = policy; }
    // The sim's loop is driven by its test or scenario, so running only finishes launching.
    void run() override {
        isRunning = true;
        finishLaunching();
    }
    void activate() override { ++activations; }
    void terminate() override { terminated = true; }
    void setMainMenu(const Menu& menu) override { mainMenu = menu; }
    void setWindowsMenu(const Menu& menu) override { windowsMenu = menu; }

    void finishLaunching() const {
        if (delegate) {
            delegate->applicationDidFinishLaunching();
        }
    }
    // Opening the program again from the Finder; gives the delegate's answer.
    bool reopen(bool hasVisibleWindows) const {
        return !delegate || delegate->applicationShouldHandleReopen(hasVisibleWindows);
    }

    ApplicationDelegate* delegate = nullptr;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isRunning = false;
    int activations = 0;
    bool terminated = false;
    std::optional<Menu> mainMenu;
    std::optional<Menu> windowsMenu;
};

}  // namespace tervala::sim
