#include "Tervala/app/AppDelegate.h"

#include "Tervala/app/MainMenu.h"
#include "support/Logger.h"
#include "support/Spawn.h"

namespace tervala {

AppDelegate::AppDelegate(Collaborators collaborators)
    : c_(collaborators),
      statusMenu_(std::make_shared<StatusMenu>(
          StatusMenu::Ports{c_.loop, c_.statusBar, c_.imageFactory, c_.accessibility, c_.loginItems,
                            c_.application, c_.defaults, c_.inputSources, c_.conventions,
                            c_.bundleInfo, c_.translator, c_.permission, c_.hotKeyCenter},
          *this)) {}

void AppDelegate::applicationDidFinishLaunching() {
    MainMenu::install(c_.application, c_.bundleInfo);
    statusMenu_->install();
    // The pack has not been asked yet, so the icon reflects only the permission.
    updateIcon();
    installPressHandler();
    c_.hotKeyCenter.registerAll();
    // The tooltip tells of a shortcut the system refused.
    updateIcon();
    installBusyHandler();
    installPermissionHandler();
    c_.permission.startMonitoring();
    installSettingsHandler();
    installLayoutHandler();
    const bool firstLaunch = registerFirstLaunch();
    spawn(c_.loop, launchTask(shared_from_this(), firstLaunch));
    installDebugTrigger();
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
    showSettings();
    return false;
}

bool AppDelegate::isBusy() const {
    return c_.translateAction.isBusy();
}

void AppDelegate::showSettings() {
    c_.settingsWindow.show();
}

void AppDelegate::setLaunchAtLogin(bool on) {
    c_.settingsWindow.model().setLaunchAtLogin(on);
}

void AppDelegate::installPressHandler() {
    c_.hotKeyCenter.onPress = [&loop = c_.loop, &action = c_.translateAction](Shortcut::Slot slot) {
        spawn(loop, run(action, slot));
    };
}

void AppDelegate::installBusyHandler() {
    c_.translateAction.onBusyChange = [weak = weak_from_this()](bool) {
        if (auto self = weak.lock()) {
            self->updateIcon();
        }
    };
}

void AppDelegate::installPermissionHandler() {
    c_.permission.onChange = [weak = weak_from_this(), &hotKeys = c_.hotKeyCenter, &loop = c_.loop,
                              &model = c_.settingsWindow.model()](bool trusted) {
        // While a shortcut is recorded the hot keys stay off, or pressing the shortcut being
        // changed would translate; the recording's end registers them as usual.
        if (!model.recordingSlot()) {
            hotKeys.permissionChanged(trusted);
        }
        if (auto self = weak.lock()) {
            self->updateIcon();
        }
        // So that an open settings window shows the new state.
        spawn(loop, model.refresh());
    };
}

void AppDelegate::installSettingsHandler() {
    SettingsModel& model = c_.settingsWindow.model();
    model.onChange = [weak = weak_from_this(), &model] {
        if (auto self = weak.lock()) {
            self->statusMenu_->packInstalled = model.pack() == Translator::PackState::installed;
            self->updateIcon();
        }
    };
}

// The tool tip names the shortcuts by what their keys type, which a new layout changes.
void AppDelegate::installLayoutHandler() {
    c_.inputSources.setChangeHandler([weak = weak_from_this(), &loop = c_.loop] {
        loop.post([weak] {
            if (auto self = weak.lock()) {
                self->updateIcon();
            }
        });
    });
}

bool AppDelegate::registerFirstLaunch() {
    if (c_.defaults.boolean(didFirstLaunchKey).value_or(false)) {
        // A user who switched the login item off keeps it off.
        return false;
    }
    // Written first, so that a refused registration is not tried again at later launches.
    c_.defaults.set(didFirstLaunchKey, true);
    c_.loginItems.registerService();
    return true;
}

void AppDelegate::installDebugTrigger() {
    if (!c_.defaults.boolean(debugTriggerKey).value_or(false)) {
        return;
    }
    const auto trigger = [&loop = c_.loop, &action = c_.translateAction](Shortcut::Slot slot) {
        return [&loop, &action, slot] { spawn(loop, run(action, slot)); };
    };
    debugToken_ =
        c_.darwinNotifications.registerDispatch(debugRunName, trigger(Shortcut::Slot::quick));
    debugQualityToken_ = c_.darwinNotifications.registerDispatch(debugRunQualityName,
                                                                 trigger(Shortcut::Slot::quality));
    appLog().log("debug trigger on");
}

Task<void> AppDelegate::launchTask(std::shared_ptr<AppDelegate> self, bool firstLaunch) {
    const Translator::PackState state = co_await self->c_.translator.packState();
    const bool packInstalled = state == Translator::PackState::installed;
    self->statusMenu_->packInstalled = packInstalled;
    self->updateIcon();
    if (packInstalled) {
        self->c_.translator.warmUp();
    }
    if (!firstLaunch && self->c_.accessibility.isProcessTrusted() && packInstalled) {
        co_return;
    }
    self->showSettings();
}

Task<void> AppDelegate::run(TranslateAction& action, Shortcut::Slot slot) {
    action.run(slot);
    co_return;
}

}  // namespace tervala
