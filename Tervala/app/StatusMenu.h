#pragma once

#include <memory>
#include <string>

#include "Tervala/app/Permission.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "platform/AccessibilityPermission.h"
#include "platform/Application.h"
#include "platform/BundleInfo.h"
#include "platform/DesktopConventions.h"
#include "platform/ImageFactory.h"
#include "platform/InputSources.h"
#include "platform/LoginItemService.h"
#include "platform/MenuDelegate.h"
#include "platform/StatusBar.h"
#include "platform/VectorImage.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"
#include "support/Task.h"

namespace tervala {

// The program's item in the menu bar: a drawn mark, dimmed while a translation runs, an orange
// warning beside it while setup is unfinished, and a menu rebuilt each time it opens.
class StatusMenu final : public MenuDelegate, public std::enable_shared_from_this<StatusMenu> {
public:
    // What the item reaches beyond itself: the running translation and the settings window.
    class Owner {
    public:
        virtual bool isBusy() const = 0;
        virtual void showSettings() = 0;
        virtual void setLaunchAtLogin(bool on) = 0;

    protected:
        ~Owner() = default;
    };

    struct Ports {
        EventLoop& loop;
        StatusBar& statusBar;
        ImageFactory& imageFactory;
        AccessibilityPermission& accessibility;
        LoginItemService& loginItems;
        Application& application;
        Defaults& defaults;
        InputSources& inputSources;
        const DesktopConventions& conventions;
        const BundleInfo& bundle;
        Translator& translator;
        Permission& permission;
        const HotKeyCenter& hotKeys;
    };

    static constexpr double markAlpha = 1.0;
    static constexpr double busyMarkAlpha = 0.4;
    static constexpr const char* warningSign = "\u26A0\uFE0E";
    // Beside a shortcut that the system refused, wherever it is shown.
    static constexpr const char* refusedMark = " (작동하지 않음)";

    // The menu's actions, as its items name them.
    static constexpr const char* openPermissionAction = "openPermission";
    static constexpr const char* openSettingsAction = "openSettings";
    static constexpr const char* toggleLoginAction = "toggleLogin";
    static constexpr const char* quitAction = "quit";

    StatusMenu(Ports ports, Owner& owner);

    // Creates the status item and attaches the empty menu that opening fills in.
    void install();
    void updateIcon();

    // Whether the Korean-to-English pack was last seen installed. Until the pack state has been
    // asked, the icon warns only about a missing permission.
    bool packInstalled = true;

    void menuNeedsUpdate(Menu& menu) override;
    void performMenuAction(const std::string& action) override;

    static VectorImage drawMark(double alpha, const std::string& accessibilityDescription);

private:
    bool isReady() const;
    std::string shortcutText(Shortcut::Slot slot) const;
    std::string toolName() const;
    const std::shared_ptr<const Image>& menuBarMark();
    const std::shared_ptr<const Image>& menuBarMarkBusy();
    // The mark drawn at alpha, made once into cache.
    const std::shared_ptr<const Image>& cachedMark(std::shared_ptr<const Image>& cache,
                                                   double alpha);
    static Task<void> recheckPack(std::shared_ptr<StatusMenu> self);

    void openPermission();
    void openSettings();
    void toggleLogin();
    void quit();

    Ports ports_;
    Owner& owner_;
    std::shared_ptr<StatusItem> statusItem_;
    // Each made once, on first use, and kept for the life of the program.
    std::shared_ptr<const Image> menuBarMark_;
    std::shared_ptr<const Image> menuBarMarkBusy_;
};

}  // namespace tervala
