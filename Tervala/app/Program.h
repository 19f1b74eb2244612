#pragma once

#include <memory>

#include "Tervala/app/AppDelegate.h"
#include "Tervala/app/Permission.h"
#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/desktop/Toast.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/TranslateAction.h"
#include "Tervala/settings/SettingsWindow.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "platform/Platform.h"

namespace tervala {

// The running program: the one instance of every shared service, built from a platform's
// ports by the composition root (the entry point, the scenario runner, a test fixture), each
// after what it needs.
class Program {
public:
    explicit Program(Platform& platform);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // Starts the program as the entry point does: the delegate installed, an accessory
    // application, and the application run, which finishes launching.
    void launch();

    AppDelegate& delegate() { return *delegate_; }
    TranslateAction& translateAction() { return translateAction_; }
    SettingsWindow& settingsWindow() { return settingsWindow_; }
    HotKeyCenter& hotKeyCenter() { return hotKeyCenter_; }
    Translator& translator() { return translator_; }

private:
    Platform& platform_;
    FocusedText::Source focusedText_;
    Keyboard keyboard_;
    Toast toast_;
    Translator translator_;
    AITranslator aiTranslator_;
    HotKeyCenter hotKeyCenter_;
    TranslateAction translateAction_;
    Permission permission_;
    SettingsWindow settingsWindow_;
    std::shared_ptr<AppDelegate> delegate_;
};

}  // namespace tervala
