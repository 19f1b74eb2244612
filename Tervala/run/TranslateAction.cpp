#include "Tervala/run/TranslateAction.h"

#include <chrono>

#include "Tervala/engines/AIError.h"
#include "Tervala/engines/AIProvider.h"
#include "Tervala/run/TextRules.h"
#include "Tervala/support/Logger.h"
#include "Tervala/support/Sleep.h"
#include "Tervala/support/Spawn.h"
#include "Tervala/support/Utf16.h"
#include "platform/TranslationError.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

constexpr auto quickProgressDelay = 350ms;

constexpr const char* permissionMissing = "먼저 '손쉬운 사용' 권한을 켜십시오";
constexpr const char* notAWritingField = "글을 쓰는 칸에서 누르십시오";
constexpr const char* packNeeded = "영어 번역 언어팩이 필요합니다. 설정 창에서 받으십시오";
constexpr const char* genericFailure = "번역하지 못했습니다. 잠시 뒤에 다시 누르십시오";
constexpr const char* quickProgress = "번역 중…";

// Cancels a side task however the scope it belongs to ends.
struct CancelOnExit {
    TaskHandle task;
    ~CancelOnExit() { task.cancel(); }
};

}  // namespace

TranslateAction::TranslateAction(Collaborators collaborators)
    : c_(collaborators), accessibilityRoute_(*this), keyboardRoute_(*this) {}

void TranslateAction::run(Shortcut::Slot slot) {
    if (isBusy_) {
        return;
    }
    if (slot == Shortcut::Slot::quality && !AIProvider::selected(c_.defaults)) {
        c_.toast.show(AIError::notConnected().what(), std::nullopt, messageDuration);
        openSettings();
        return;
    }
    mode_ = slot;
    if (!c_.permission.isProcessTrusted()) {
        c_.toast.show(permissionMissing, std::nullopt, messageDuration);
        openSettings();
        return;
    }
    if (c_.secureEventInput.isSecureEventInputEnabled()) {
        c_.toast.show(RouteOutcome::passwordField, std::nullopt, messageDuration);
        return;
    }
    std::optional<RunningApplication> front = c_.workspace.frontmostApplication();
    if (!front) {
        return;
    }
    setBusy(true);
    const WallTime start = c_.loop.wallNow();
    spawn(c_.loop, perform(std::move(*front), slot, start));
}

void TranslateAction::setBusy(bool busy) {
    isBusy_ = busy;
    if (onBusyChange) {
        onBusyChange(busy);
    }
}

void TranslateAction::openSettings() {
    if (showSettings) {
        showSettings();
    }
}

Task<void> TranslateAction::perform(RunningApplication application, Shortcut::Slot slot,
                                    WallTime start) {
    Outcome outcome;
    try {
        outcome = co_await route(application.processIdentifier);
    } catch (...) {
        std::weak_ptr<TranslateAction*> weak = self_;
        outcome = Outcome::message(describe(std::current_exception(), [weak, this] {
            c_.loop.post([weak] {
                if (auto self = weak.lock()) {
                    (*self)->openSettings();
                }
            });
        }));
    }
    finish(outcome, application, slot, start);
}

Task<TranslateAction::Outcome> TranslateAction::route(int pid) {
    if (pid == c_.workspace.processIdentifier()) {
        co_return co_await runInOwnWindow();
    }
    Outcome outcome = co_await accessibilityRoute_.runWithAccessibility(pid);
    if (outcome.kind == Outcome::Kind::useKeyboard) {
        outcome = co_await keyboardRoute_.runWithKeyboard(pid);
    }
    co_return outcome;
}

void TranslateAction::finish(const Outcome& outcome, const RunningApplication& application,
                             Shortcut::Slot slot, WallTime start) {
    // An untimed progress toast is up exactly when no timed hide is pending.
    if (!c_.toast.hideWork()) {
        c_.toast.fadeOut();
    }
    if (outcome.kind == Outcome::Kind::message) {
        c_.toast.show(outcome.text, lastHint_, messageDuration);
    }
    const std::int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(c_.loop.wallNow() - start).count();
    appLog().log("done in %{public}ldms mode=%u app=%{public}s route=%{public}s", elapsed,
                 Shortcut::rawValue(slot), application.bundleIdentifier.value_or("?"), lastRoute_);
    setBusy(false);
}

std::string TranslateAction::describe(const std::exception_ptr& error,
                                      const std::function<void()>& openSettings) {
    const auto settings = [&openSettings] {
        if (openSettings) {
            openSettings();
        }
    };
    try {
        std::rethrow_exception(error);
    } catch (const TranslationError& translation) {
        switch (translation.kind()) {
            case TranslationError::Kind::notInstalled:
            case TranslationError::Kind::unsupportedLanguagePairing:
                settings();
                return packNeeded;
            case TranslationError::Kind::nothingToTranslate:
                return RouteOutcome::noHangul;
            case TranslationError::Kind::other:
                appLog().error("translate failed: %{public}s", translation.what());
                return genericFailure;
        }
    } catch (const AIError& ai) {
        if (ai.kind() == AIError::Kind::notConnected) {
            settings();
        }
        return ai.what();
    } catch (const std::exception& other) {
        appLog().error("translate failed: %{public}s", other.what());
    } catch (...) {
        appLog().error("translate failed: %{public}s", "unknown error");
    }
    return genericFailure;
}

Task<std::string> TranslateAction::translate(std::string text) {
    if (mode_ == Shortcut::Slot::quality) {
        co_return co_await translateWithAI(std::move(text));
    }
    co_return co_await translateQuickly(std::move(text));
}

Task<std::string> TranslateAction::translateWithAI(std::string text) {
    const std::optional<AIProvider> provider = AIProvider::selected(c_.defaults);
    c_.toast.present("AI 번역 중… (" + (provider ? provider->displayName() : "AI") + ")",
                     lastHint_);
    co_return co_await c_.aiTranslator.translate(std::move(text), provider);
}

Task<std::string> TranslateAction::translateQuickly(std::string text) {
    // A translation quicker than the delay shows no progress at all.
    CancelOnExit progress{spawn(c_.loop, showQuickProgress())};
    co_return co_await c_.translator.translate(std::move(text));
}

Task<void> TranslateAction::showQuickProgress() {
    co_await sleepFor(quickProgressDelay);
    const bool cancelled = co_await isCancelled();
    if (!cancelled) {
        c_.toast.present(quickProgress, lastHint_);
    }
}

TranslateAction::WriteMethod TranslateAction::writeMethod() const {
    return c_.defaults.string("writeMethod") == "ax" ? WriteMethod::ax : WriteMethod::paste;
}

TextView* TranslateAction::focusedTextView() {
    Window* window = c_.windows.keyWindow();
    auto* view = window ? dynamic_cast<TextView*>(window->firstResponder()) : nullptr;
    return view && view->isEditable() ? view : nullptr;
}

Task<TranslateAction::Outcome> TranslateAction::runInOwnWindow() {
    lastRoute_ = "own";
    co_await c_.keyboard.commitComposition();
    TextView* view = focusedTextView();
    if (!view) {
        co_return Outcome::message(notAWritingField);
    }
    const std::u16string text = view->string();
    const TextRange range = TextRules::targetRange(text, view->selectedRange());
    const std::u16string segment = TextRules::segment(text, range);
    if (!TextRules::containsHangul(segment)) {
        co_return Outcome::message(RouteOutcome::noHangul);
    }
    const std::string translation = co_await translate(utf8(segment));
    // The window may have rebuilt its views meanwhile: write only into the one still focused.
    if (focusedTextView() != view) {
        co_return Outcome::message(RouteOutcome::fieldChanged);
    }
    if (!TextRules::holds(view->string(), range, segment)) {
        co_return Outcome::message(RouteOutcome::fieldChanged);
    }
    view->breakUndoCoalescing();
    view->insertText(utf16(translation), range);
    view->breakUndoCoalescing();
    co_return Outcome::done();
}

}  // namespace tervala
