#pragma once

#include "Tervala/support/Defaults.h"
#include "platform/AccessibilityPermission.h"
#include "platform/BundleInfo.h"
#include "platform/EventLoop.h"
#include "platform/InputSources.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/Windows.h"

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
    virtual Windows& windows() = 0;
    virtual LocalKeyMonitors& localKeyMonitors() = 0;
};

}  // namespace tervala
