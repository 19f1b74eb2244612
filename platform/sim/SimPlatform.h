#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAccessibilityPermission.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimDarwinNotifications.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDistributedNotificationCenter.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimEventTaps.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimFolderChooser.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimImageFactory.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimKeyPath.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimLocalKeyMonitors.h"
#include "platform/sim/SimLoginItemService.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimRepeatingTimers.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSecureEventInput.h"
#include "platform/sim/SimStatusBar.h"
#include "platform/sim/SimToastPanel.h"
#include "platform/sim/SimTranslationService.h"
#include "platform/sim/SimWindowSystem.h"
#include "platform/sim/SimWorkspace.h"
#include "support/MemoryDefaults.h"

namespace tervala::sim {

// The whole simulated desktop: every port in memory, on one virtual clock. Its parts are public
// so that tests and scenarios can set the scene and observe what the program did.
class SimPlatform final : public Platform {
public:
    SimPlatform() {
        keyPath.hotKeys = [this](const KeyEvent& event) { return simHotKeys.userKeyDown(event); };
        keyPath.taps = [this](const KeyEvent& event) { return simEventTaps.userKeyEvent(event); };
        // Keys the user types and keys the program posts both reach the front application.
        keyPath.application = [this](const KeyEvent& event) { desktop.deliverKey(event); };
        // The desktop drops the keys a program posts unless it holds the permission.
        simKeyboard.deliver = [this](const KeyEvent& event) {
            if (simPermission.trusted) {
                desktop.deliverKey(event);
            }
        };
    }
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    EventLoop& loop() override { return simLoop; }
    Defaults& defaults() override { return memoryDefaults; }
    BundleInfo& bundleInfo() override { return simBundleInfo; }
    AccessibilityPermission& accessibilityPermission() override { return simPermission; }
    InputSources& inputSources() override { return simInputSources; }
    Application& application() override { return simApplication; }
    StatusBar& statusBar() override { return simStatusBar; }
    ImageFactory& imageFactory() override { return simImageFactory; }
    LoginItemService& loginItemService() override { return simLoginItems; }
    DistributedNotificationCenter& distributedNotificationCenter() override {
        return simDistributedNotifications;
    }
    DarwinNotifications& darwinNotifications() override { return simDarwinNotifications; }
    RepeatingTimers& repeatingTimers() override { return simTimers; }
    HotKeys& hotKeys() override { return simHotKeys; }
    EventTaps& eventTaps() override { return simEventTaps; }
    Windows& windows() override { return simWindows; }
    LocalKeyMonitors& localKeyMonitors() override { return simKeyMonitors; }
    Accessibility& accessibility() override { return simAccessibility; }
    Pasteboard& pasteboard() override { return simPasteboard; }
    KeyEventPoster& keyEventPoster() override { return simKeyboard; }
    SecureEventInput& secureEventInput() override { return simSecureEventInput; }
    Screens& screens() override { return simScreens; }
    ToastPanel& toastPanel() override { return simToastPanel; }
    Workspace& workspace() override { return simWorkspace; }
    TranslationService& translationService() override { return simTranslation; }
    ChildProcesses& childProcesses() override { return simProcesses; }
    FileSystem& fileSystem() override { return simFiles; }
    FolderChooser& folderChooser() override { return simFolderChooser; }
    const DesktopConventions& conventions() const override { return desktopConventions; }

    // Declared first so that it outlives every part that may still hold tasks on it.
    SimEventLoop simLoop;
    // macOS's, as every scenario is written for; a scene may take another desktop's before the
    // program starts.
    DesktopConventions desktopConventions = DesktopConventions::macOS();
    MemoryDefaults memoryDefaults;
    SimBundleInfo simBundleInfo;
    SimAccessibilityPermission simPermission;
    SimInputSources simInputSources;
    SimHotKeys simHotKeys;
    SimEventTaps simEventTaps{simPermission};
    SimKeyPath keyPath;
    SimApplication simApplication;
    SimStatusBar simStatusBar;
    SimImageFactory simImageFactory;
    SimLoginItemService simLoginItems;
    SimDistributedNotificationCenter simDistributedNotifications{simLoop};
    SimDarwinNotifications simDarwinNotifications{simLoop};
    SimRepeatingTimers simTimers{simLoop};
    SimLocalKeyMonitors simKeyMonitors;
    SimWindowSystem simWindows{simKeyMonitors, simApplication, simInputSources};
    SimPasteboard simPasteboard{simLoop};
    SimDesktop desktop{simLoop, simInputSources, simPasteboard, desktopConventions};
    SimAccessibility simAccessibility{desktop, simLoop, simPermission};
    SimKeyboard simKeyboard{simLoop};
    SimSecureEventInput simSecureEventInput;
    SimScreens simScreens;
    SimToastPanel simToastPanel{simLoop};
    SimWorkspace simWorkspace{desktop};
    SimTranslationService simTranslation;
    SimFileSystem simFiles;
    SimFolderChooser simFolderChooser;
    SimChildProcesses simProcesses{simLoop, simFiles};
};

}  // namespace tervala::sim
