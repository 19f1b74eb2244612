#pragma once

#include <memory>

#include "Tervala/app/Permission.h"
#include "Tervala/app/StatusMenu.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/TranslateAction.h"
#include "Tervala/settings/SettingsWindow.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "platform/AccessibilityPermission.h"
#include "platform/Application.h"
#include "platform/ApplicationDelegate.h"
#include "platform/BundleInfo.h"
#include "platform/DarwinNotifications.h"
#include "platform/DesktopConventions.h"
#include "platform/ImageFactory.h"
#include "platform/InputSources.h"
#include "platform/LoginItemService.h"
#include "platform/StatusBar.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"
#include "support/Task.h"

namespace tervala {

// The application's delegate: when launching has finished it puts the status item up, connects
// the parts through their callbacks, registers the shortcuts, watches the permission and decides
// whether the settings window must open. Afterwards it only reacts.
class AppDelegate final : public ApplicationDelegate,
                          public StatusMenu::Owner,
                          public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* didFirstLaunchKey = "didFirstLaunch";
    static constexpr const char* debugTriggerKey = "debugTrigger";
    static constexpr const char* debugRunName = "com.tolka.tervala.run";
    static constexpr const char* debugRunQualityName = "com.tolka.tervala.run.quality";

    struct Collaborators {
        EventLoop& loop;
        Application& application;
        BundleInfo& bundleInfo;
        Defaults& defaults;
        AccessibilityPermission& accessibility;
        LoginItemService& loginItems;
        DarwinNotifications& darwinNotifications;
        StatusBar& statusBar;
        ImageFactory& imageFactory;
        InputSources& inputSources;
        const DesktopConventions& conventions;
        Translator& translator;
        HotKeyCenter& hotKeyCenter;
        TranslateAction& translateAction;
        Permission& permission;
        SettingsWindow& settingsWindow;
    };

    // Must be owned by a shared pointer: the handlers hold it weakly, the launch task strongly.
    explicit AppDelegate(Collaborators collaborators);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching() override;
    // Shows the settings window and leaves the platform nothing more to do.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

    StatusMenu& statusMenu() { return *statusMenu_; }
    int debugToken() const { return debugToken_; }
    int debugQualityToken() const { return debugQualityToken_; }

private:
    bool isBusy() const override;
    void showSettings() override;
    void setLaunchAtLogin(bool on) override;

    // The press handler holds nothing of the delegate; the others hold it weakly.
    void installPressHandler();
    void installBusyHandler();
    void installPermissionHandler();
    void installSettingsHandler();
    void installLayoutHandler();
    // True exactly at the first launch, which also turns launch at login on.
    bool registerFirstLaunch();
    void installDebugTrigger();
    void updateIcon() { statusMenu_->updateIcon(); }

    static Task<void> launchTask(std::shared_ptr<AppDelegate> self, bool firstLaunch);
    // A press and a debug trigger both start their run from a task of their own.
    static Task<void> run(TranslateAction& action, Shortcut::Slot slot);

    Collaborators c_;
    std::shared_ptr<StatusMenu> statusMenu_;
    int debugToken_ = 0;
    int debugQualityToken_ = 0;
};

}  // namespace tervala
