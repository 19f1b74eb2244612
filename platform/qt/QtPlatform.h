#pragma once

#include "platform/Platform.h"
#include "platform/posix/FileDefaults.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/AccessibilityStatusWatch.h"
#include "platform/qt/BusNotifications.h"
#include "platform/qt/DesktopBundleInfo.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtImageFactory.h"
#include "platform/qt/QtLocalKeyMonitors.h"
#include "platform/qt/QtRepeatingTimers.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtToastPanel.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/qt/XdgLoginItemService.h"
#include "platform/standin/StandInAccessibility.h"
#include "platform/standin/StandInAccessibilityPermission.h"
#include "platform/standin/StandInHotKeys.h"
#include "platform/standin/StandInInputSources.h"
#include "platform/standin/StandInKeyboard.h"
#include "platform/standin/StandInPasteboard.h"
#include "platform/standin/StandInTranslationService.h"

namespace tervala::qt {

// The real desktop on Qt: every port this backend provides, and a named stand-in (which says
// so in the log) for each it does not yet. Made on the main thread once the application
// object exists.
class QtPlatform final : public Platform {
public:
    struct Places {
        std::filesystem::path defaultsFile = FileDefaults::standardLocation();
        std::filesystem::path autostartFolder = XdgLoginItemService::standardFolder();
        // What the login item starts: the program's own path and its arguments.
        std::vector<std::string> launchCommand;
        // The name the login item shows.
        std::string appName;
    };

    explicit QtPlatform(Places places);
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    EventLoop& loop() override { return loop_; }
    Defaults& defaults() override { return defaults_; }
    BundleInfo& bundleInfo() override { return bundleInfo_; }
    AccessibilityPermission& accessibilityPermission() override { return permission_; }
    InputSources& inputSources() override { return inputSources_; }
    Application& application() override { return application_; }
    StatusBar& statusBar() override { return statusBar_; }
    ImageFactory& imageFactory() override { return imageFactory_; }
    LoginItemService& loginItemService() override { return loginItems_; }
    DistributedNotificationCenter& distributedNotificationCenter() override {
        return accessibilityStatus_;
    }
    DarwinNotifications& darwinNotifications() override { return busNotifications_; }
    RepeatingTimers& repeatingTimers() override { return timers_; }
    HotKeys& hotKeys() override { return hotKeys_; }
    EventTaps& eventTaps() override { return hotKeys_; }
    Windows& windows() override { return windows_; }
    LocalKeyMonitors& localKeyMonitors() override { return keyMonitors_; }
    Accessibility& accessibility() override { return accessibility_; }
    Pasteboard& pasteboard() override { return pasteboard_; }
    KeyEventPoster& keyEventPoster() override { return keyboard_; }
    SecureEventInput& secureEventInput() override { return inputSources_; }
    Screens& screens() override { return screens_; }
    ToastPanel& toastPanel() override { return toastPanel_; }
    Workspace& workspace() override { return workspace_; }
    TranslationService& translationService() override { return translation_; }
    ChildProcesses& childProcesses() override { return processes_; }
    FileSystem& fileSystem() override { return files_; }

    QtApplication& qtApplication() { return application_; }
    BusNotifications& busNotifications() { return busNotifications_; }
    QtWindows& qtWindows() { return windows_; }
    QtToastPanel& qtToastPanel() { return toastPanel_; }

private:
    // Declared first so that it outlives every part that may still hold tasks on it.
    QtEventLoop loop_;
    FileDefaults defaults_;
    DesktopBundleInfo bundleInfo_;
    standin::StandInAccessibilityPermission permission_;
    standin::StandInInputSources inputSources_;
    QtApplication application_;
    QtStatusBar statusBar_;
    QtImageFactory imageFactory_;
    XdgLoginItemService loginItems_;
    AccessibilityStatusWatch accessibilityStatus_;
    BusNotifications busNotifications_;
    QtRepeatingTimers timers_;
    standin::StandInHotKeys hotKeys_;
    QtWindows windows_;
    QtLocalKeyMonitors keyMonitors_;
    standin::StandInAccessibility accessibility_;
    standin::StandInPasteboard pasteboard_;
    standin::StandInKeyboard keyboard_;
    QtScreens screens_;
    QtToastPanel toastPanel_;
    QtWorkspace workspace_;
    standin::StandInTranslationService translation_;
    PosixFileSystem files_;
    PosixChildProcesses processes_{loop_};
};

}  // namespace tervala::qt
