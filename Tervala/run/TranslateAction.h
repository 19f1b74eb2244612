#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/desktop/Toast.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/AccessibilityRoute.h"
#include "Tervala/run/KeyboardRoute.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "Tervala/support/Defaults.h"
#include "Tervala/support/EventLoop.h"
#include "Tervala/support/Geometry.h"
#include "Tervala/support/Task.h"
#include "platform/Accessibility.h"
#include "platform/AccessibilityPermission.h"
#include "platform/InputSources.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/SecureEventInput.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

namespace tervala {

// Turns one press of a global shortcut into one translation run: the checks, the busy flag, the
// route chosen by the front application, and at most one message when it ends.
class TranslateAction {
public:
    struct Collaborators {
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
    };

    using Outcome = RouteOutcome;

    // How long a message that ends a press stays up, in seconds.
    static constexpr double messageDuration = 2.2;

    explicit TranslateAction(Collaborators collaborators);
    TranslateAction(const TranslateAction&) = delete;
    TranslateAction& operator=(const TranslateAction&) = delete;

    // Called with true when a run starts and with false when it ends.
    std::function<void(bool)> onBusyChange;
    // Opens the settings window; set by the composition root.
    std::function<void()> showSettings;

    // Starts a run for slot unless one is under way or a check refuses; returns at once.
    void run(Shortcut::Slot slot);

    bool isBusy() const { return isBusy_; }
    Shortcut::Slot mode() const { return mode_; }
    const std::optional<Rect>& lastHint() const { return lastHint_; }
    const std::string& lastRoute() const { return lastRoute_; }

    // The user's message for a failed translation. Language-pack errors and a missing AI tool
    // also call openSettings; any unknown error is logged.
    static std::string describe(const std::exception_ptr& error,
                                const std::function<void()>& openSettings = {});

private:
    friend class AccessibilityRoute;
    friend class KeyboardRoute;

    enum class WriteMethod { paste, ax };

    void setBusy(bool busy);
    void openSettings();
    Task<void> perform(RunningApplication application, Shortcut::Slot slot, WallTime start);
    Task<Outcome> route(int pid);
    void finish(const Outcome& outcome, const RunningApplication& application, Shortcut::Slot slot,
                WallTime start);

    Task<std::string> translate(std::string text);
    Task<std::string> translateWithAI(std::string text);
    Task<std::string> translateQuickly(std::string text);
    Task<void> showQuickProgress();
    WriteMethod writeMethod() const;

    Task<Outcome> runInOwnWindow();
    TextView* focusedTextView();

    Collaborators c_;
    AccessibilityRoute accessibilityRoute_;
    KeyboardRoute keyboardRoute_;

    bool isBusy_ = false;
    Shortcut::Slot mode_ = Shortcut::Slot::quick;
    std::optional<Rect> lastHint_;
    std::string lastRoute_;
    // Lets the queued opening of the settings window tell that this action is gone.
    std::shared_ptr<TranslateAction*> self_ = std::make_shared<TranslateAction*>(this);
};

}  // namespace tervala
