#pragma once

#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/desktop/Toast.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "platform/Accessibility.h"
#include "platform/AccessibilityPermission.h"
#include "platform/DesktopConventions.h"
#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/SecureEventInput.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"

namespace tervala {

// The services and ports a translation run works with, handed in by the composition root.
struct RunCollaborators {
    EventLoop& loop;
    Defaults& defaults;
    AccessibilityPermission& permission;
    SecureEventInput& secureEventInput;
    Workspace& workspace;
    Windows& windows;
    Accessibility& accessibility;
    FocusedText::Source& focusedText;
    Pasteboard& pasteboard;
    KeyEventPoster& keyEventPoster;
    InputSources& inputSources;
    Keyboard& keyboard;
    Toast& toast;
    Translator& translator;
    AITranslator& aiTranslator;
    const DesktopConventions& conventions;
};

}  // namespace tervala
