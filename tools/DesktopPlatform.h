#pragma once

#include "platform/Platform.h"
#include "platform/atspi/AtspiAccessibility.h"
#include "platform/atspi/AtspiAccessibilityPermission.h"
#include "platform/ime/InputMethodSources.h"
#include "platform/linux/UserFolders.h"
#include "platform/packs/EngineTranslationService.h"
#include "platform/posix/FileDefaults.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/qt/AccessibilityStatusWatch.h"
#include "platform/qt/BusNotifications.h"
#include "platform/qt/DesktopBundleInfo.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/QtFolderChooser.h"
#include "platform/qt/QtImageFactory.h"
#include "platform/qt/QtLocalKeyMonitors.h"
#include "platform/qt/QtRepeatingTimers.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtWindows.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/qt/XdgLoginItemService.h"
#include "platform/x11/X11EventTaps.h"
#include "tools/DisplayPorts.h"

namespace tervala::tools {

// The real desktop: the ports of the Qt backend, the keys, clipboard, toast and windows of X11 or
// of a native Wayland session, other programs' fields over AT-SPI, real files and processes, and
// the on-device engine over the installed translation pack. Made on the main thread once the
// application object exists; on X11 it fails with a plain message where there is no display or
// no XTest.
class DesktopPlatform final : public Platform {
public:
    struct Places {
        std::filesystem::path defaultsFile = posix::FileDefaults::standardLocation();
        std::filesystem::path autostartFolder =
            std::filesystem::path(linuxdesktop::UserFolders::xdg(
                "XDG_CONFIG_HOME", linuxdesktop::UserFolders::home() + "/.config")) /
            "autostart";
        // What the login item starts: the program's own path and its arguments.
        std::vector<std::string> launchCommand;
        // The name the login item shows.
        std::string appName;
    };

    explicit DesktopPlatform(Places places);
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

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
    HotKeys& hotKeys() override { return *display_.hotKeys; }
    EventTaps& eventTaps() override { return eventTaps_; }
    Windows& windows() override { return windows_; }
    LocalKeyMonitors& localKeyMonitors() override { return keyMonitors_; }
    Accessibility& accessibility() override { return accessibility_; }
    Pasteboard& pasteboard() override { return *display_.pasteboard; }
    KeyEventPoster& keyEventPoster() override { return *display_.keyboard; }
    SecureEventInput& secureEventInput() override { return *display_.secureInput; }
    Screens& screens() override { return screens_; }
    ToastPanel& toastPanel() override { return *display_.toastPanel; }
    Workspace& workspace() override { return *display_.workspace; }
    TranslationService& translationService() override { return translation_; }
    ChildProcesses& childProcesses() override { return processes_; }
    FileSystem& fileSystem() override { return files_; }
    FolderChooser& folderChooser() override { return folderChooser_; }
    const DesktopConventions& conventions() const override { return conventions_; }

    qt::QtApplication& qtApplication() { return application_; }
    qt::BusNotifications& busNotifications() { return busNotifications_; }
    qt::QtWindows& qtWindows() { return windows_; }
    // A press the `press` command named; tells whether this desktop takes presses so.
    bool press(const std::string& word) { return display_.press && display_.press(word); }

private:
    // The running applications with windows that toolkits left off the accessibility bus, since
    // it was off when they started.
    std::vector<std::string> applicationsOffTheBus();
    static DisplayPorts displayPorts(const DisplayPorts::Context& context);

    // Declared first so that it outlives every part that may still hold tasks on it.
    qt::QtEventLoop loop_;
    const DesktopConventions conventions_ = DesktopConventions::linuxDesktop();
    posix::FileDefaults defaults_;
    qt::DesktopBundleInfo bundleInfo_;
    atspi::AtspiAccessibilityPermission permission_;
    atspi::AtspiAccessibility accessibility_;
    qt::QtWorkspace desktopWorkspace_;
    DisplayPorts display_;
    ime::InputMethodSources inputSources_{*display_.keyLayouts,
                                          ime::InputMethodSources::desktopInputMethods()};
    qt::QtApplication application_;
    qt::QtStatusBar statusBar_;
    qt::QtImageFactory imageFactory_;
    qt::XdgLoginItemService loginItems_;
    qt::AccessibilityStatusWatch accessibilityStatus_;
    qt::BusNotifications busNotifications_;
    qt::QtRepeatingTimers timers_;
    x11::X11EventTaps eventTaps_;
    qt::QtWindows windows_;
    qt::QtLocalKeyMonitors keyMonitors_;
    qt::QtScreens screens_;
    packs::EngineTranslationService translation_;
    posix::PosixFileSystem files_;
    qt::QtFolderChooser folderChooser_;
    posix::PosixChildProcesses processes_{loop_};
};

}  // namespace tervala::tools
