#pragma once

#include <optional>

#include "platform/Application.h"

namespace tervala::qt {

// The application object on Qt. X11 has no Dock and no global menu bar, so the activation
// policy and the main menu are kept but change nothing on screen; Qt's own text widgets give
// the edit commands their standard keys.
class QtApplication final : public Application {
public:
    void setDelegate(ApplicationDelegate* delegate) override { delegate_ = delegate; }
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    // Finishes launching, then runs Qt's loop until terminate().
    void run() override;
    // The window being shown raises and activates itself.
    void activate() override {}
    void terminate() override;
    void setMainMenu(const Menu& menu) override { mainMenu_ = menu; }
    void setWindowsMenu(const Menu& menu) override { windowsMenu_ = menu; }

    // The user started the program again while it runs.
    void reopen();

    ActivationPolicy activationPolicy() const { return policy_; }
    const std::optional<Menu>& mainMenu() const { return mainMenu_; }

private:
    ApplicationDelegate* delegate_ = nullptr;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    std::optional<Menu> mainMenu_;
    std::optional<Menu> windowsMenu_;
};

}  // namespace tervala::qt
