#pragma once

#include "platform/Accessibility.h"
#include "platform/AccessibilityPermission.h"
#include "platform/Application.h"
#include "platform/BundleInfo.h"
#include "platform/ChildProcesses.h"
#include "platform/DarwinNotifications.h"
#include "platform/DesktopConventions.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/EventTaps.h"
#include "platform/FileSystem.h"
#include "platform/FolderChooser.h"
#include "platform/HotKeys.h"
#include "platform/ImageFactory.h"
#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/LoginItemService.h"
#include "platform/Pasteboard.h"
#include "platform/RepeatingTimers.h"
#include "platform/Screens.h"
#include "platform/SecureEventInput.h"
#include "platform/StatusBar.h"
#include "platform/ToastPanel.h"
#include "platform/TranslationService.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"

namespace tervala {

// Hands out every port of one running desktop. The composition root picks the implementation;
// nothing else knows which backend is running.
class Platform {
public:
    virtual ~Platform() = default;

    virtual EventLoop& loop() = 0;
    virtual Defaults& defaults() = 0;
    virtual BundleInfo& bundleInfo() = 0;
    virtual AccessibilityPermission& accessibilityPermission() = 0;
    virtual InputSources& inputSources() = 0;
    virtual Application& application() = 0;
    virtual StatusBar& statusBar() = 0;
    virtual ImageFactory& imageFactory() = 0;
    virtual LoginItemService& loginItemService() = 0;
    virtual DistributedNotificationCenter& distributedNotificationCenter() = 0;
    virtual DarwinNotifications& darwinNotifications() = 0;
    virtual RepeatingTimers& repeatingTimers() = 0;
    virtual HotKeys& hotKeys() = 0;
    virtual EventTaps& eventTaps() = 0;
    virtual Windows& windows() = 0;
    virtual LocalKeyMonitors& localKeyMonitors() = 0;
    virtual Accessibility& accessibility() = 0;
    virtual Pasteboard& pasteboard() = 0;
    virtual KeyEventPoster& keyEventPoster() = 0;
    virtual SecureEventInput& secureEventInput() = 0;
    virtual Screens& screens() = 0;
    virtual ToastPanel& toastPanel() = 0;
    virtual Workspace& workspace() = 0;
    virtual TranslationService& translationService() = 0;
    virtual ChildProcesses& childProcesses() = 0;
    virtual FileSystem& fileSystem() = 0;
    virtual FolderChooser& folderChooser() = 0;
    virtual const DesktopConventions& conventions() const = 0;
};

}  // namespace tervala
