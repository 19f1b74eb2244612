#pragma once

#include "Tervala/support/MemoryDefaults.h"
#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAccessibilityPermission.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimKeyPath.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSecureEventInput.h"
#include "platform/sim/SimToastPanel.h"
#include "platform/sim/SimWorkspace.h"

namespace tervala::sim {

// The whole simulated desktop: every port in memory, on one virtual clock. Its parts are public
// so that tests and scenarios can set the scene and observe what the program did.
class SimPlatform final : public Platform {
  public:
    SimPlatform() {
        // Keys the user types and keys the program posts both reach the front application.
        keyPath.application = [this](const KeyEvent& event) { desktop.deliverKey(event); };
        simKeyboard.deliver = [this](const KeyEvent& event) { desktop.deliverKey(event); };
    }
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    EventLoop& loop() override { return simLoop; }
    Defaults& defaults() override { return memoryDefaults; }
    BundleInfo& bundleInfo() override { return simBundleInfo; }
    AccessibilityPermission& accessibilityPermission() override { return simPermission; }
    InputSources& inputSources() override { return simInputSources; }
    Accessibility& accessibility() override { return simAccessibility; }
    Pasteboard& pasteboard() override { return simPasteboard; }
    KeyEventPoster& keyEventPoster() override { return simKeyboard; }
    SecureEventInput& secureEventInput() override { return simSecureEventInput; }
    Screens& screens() override { return simScreens; }
    ToastPanel& toastPanel() override { return simToastPanel; }
    Workspace& workspace() override { return simWorkspace; }

    // Declared first so that it outlives every part that may still hold tasks on it.
    SimEventLoop simLoop;
    MemoryDefaults memoryDefaults;
    SimBundleInfo simBundleInfo;
    SimAccessibilityPermission simPermission;
    SimInputSources simInputSources;
    SimKeyPath keyPath;
    SimPasteboard simPasteboard{simLoop};
    SimDesktop desktop{simLoop, simInputSources, simPasteboard};
    SimAccessibility simAccessibility{desktop};
    SimKeyboard simKeyboard{simLoop};
    SimSecureEventInput simSecureEventInput;
    SimScreens simScreens;
    SimToastPanel simToastPanel{simLoop};
    SimWorkspace simWorkspace{desktop};
};

}  // namespace tervala::sim
