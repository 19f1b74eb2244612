#pragma once

#include "Tervala/support/MemoryDefaults.h"
#include "platform/Platform.h"
#include "platform/sim/SimAccessibilityPermission.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimEventTaps.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimKeyPath.h"

namespace tervala::sim {

// The whole simulated desktop: every port in memory, on one virtual clock. Its parts are public
// so that tests and scenarios can set the scene and observe what the program did.
class SimPlatform final : public Platform {
public:
    SimPlatform() {
        keyPath.hotKeys = [this](const KeyEvent& event) { return simHotKeys.userKeyDown(event); };
        keyPath.taps = [this](const KeyEvent& event) { return simEventTaps.userKeyEvent(event); };
    }
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    EventLoop& loop() override { return simLoop; }
    Defaults& defaults() override { return memoryDefaults; }
    BundleInfo& bundleInfo() override { return simBundleInfo; }
    AccessibilityPermission& accessibilityPermission() override { return simPermission; }
    InputSources& inputSources() override { return simInputSources; }
    HotKeys& hotKeys() override { return simHotKeys; }
    EventTaps& eventTaps() override { return simEventTaps; }

    // Declared first so that it outlives every part that may still hold tasks on it.
    SimEventLoop simLoop;
    MemoryDefaults memoryDefaults;
    SimBundleInfo simBundleInfo;
    SimAccessibilityPermission simPermission;
    SimInputSources simInputSources;
    SimHotKeys simHotKeys;
    SimEventTaps simEventTaps{simPermission};
    SimKeyPath keyPath;
};

}  // namespace tervala::sim
