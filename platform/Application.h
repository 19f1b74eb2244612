#pragma once

#include "platform/ApplicationDelegate.h"
#include "platform/Menu.h"

namespace tervala {

// The program's application object: its delegate, its presence in the Dock and its menus.
class Application {
public:
    enum class ActivationPolicy { regular = 0, accessory = 1 };

    virtual ~Application() = default;

    // The delegate is not owned and must outlive the application's callbacks.
    virtual void setDelegate(ApplicationDelegate* delegate) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // Finishes launching, which the delegate is told, and drives the main loop.
    virtual void run() = 0;
    // Brings the program's windows in front of other applications'.
    virtual void activate() = 0;
    virtual void terminate() = 0;
    virtual void setMainMenu(const Menu& menu) = 0;
    // The submenu of the main menu in which the platform lists the open windows.
    virtual void setWindowsMenu(const Menu& menu) = 0;
};

}  // namespace tervala
