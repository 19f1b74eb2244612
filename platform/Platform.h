#pragma once

#include "Tervala/support/Defaults.h"
#include "platform/Accessibility.h"
#include "platform/AccessibilityPermission.h"
#include "platform/BundleInfo.h"
#include "platform/EventLoop.h"
#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/Screens.h"
#include "platform/SecureEventInput.h"
#include "platform/ToastPanel.h"
#include "platform/Workspace.h"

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
    virtual Accessibility& accessibility() = 0;
    virtual Pasteboard& pasteboard() = 0;
    virtual KeyEventPoster& keyEventPoster() = 0;
    virtual SecureEventInput& secureEventInput() = 0;
    virtual Screens& screens() = 0;
    virtual ToastPanel& toastPanel() = 0;
    virtual Workspace& workspace() = 0;
};

}  // namespace tervala
