#pragma once

#include "Tervala/support/MemoryDefaults.h"
#include "platform/Platform.h"
#include "platform/sim/SimAccessibilityPermission.h"
#include "platform/sim/SimBundleInfo.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimKeyPath.h"
#include "platform/sim/SimTranslationService.h"

namespace tervala::sim {

// The whole simulated desktop: every port in memory, on one virtual clock. Its parts are public
// so that tests and scenarios can set the scene and observe what the program did.
class SimPlatform final : public Platform {
  public:
    EventLoop& loop() override { return simLoop; }
    Defaults& defaults() override { return memoryDefaults; }
    BundleInfo& bundleInfo() override { return simBundleInfo; }
    AccessibilityPermission& accessibilityPermission() override { return simPermission; }
    InputSources& inputSources() override { return simInputSources; }
    TranslationService& translationService() override { return simTranslation; }
    ChildProcesses& childProcesses() override { return simProcesses; }
    FileSystem& fileSystem() override { return simFiles; }

    // Declared first so that it outlives every part that may still hold tasks on it.
    SimEventLoop simLoop;
    MemoryDefaults memoryDefaults;
    SimBundleInfo simBundleInfo;
    SimAccessibilityPermission simPermission;
    SimInputSources simInputSources;
    SimKeyPath keyPath;
    SimTranslationService simTranslation;
    SimFileSystem simFiles;
    SimChildProcesses simProcesses{simLoop, simFiles};
};

}  // namespace tervala::sim
