#include "Tervala/run/TranslateAction.h"

#include <chrono>

#include "Tervala/engines/AIError.h"
#include "Tervala/engines/AIProvider.h"
#include "Tervala/engines/TextTooLong.h"
#include "platform/TranslationError.h"
#include "support/Logger.h"
#include "support/Spawn.h"

namespace tervala {

namespace {

constexpr const char* permissionMissing = "먼저 '손쉬운 사용' 권한을 켜십시오";
constexpr const char* packNeeded = "영어 번역 언어팩이 필요합니다. 설정 창에서 받으십시오";
constexpr const char* genericFailure = "번역하지 못했습니다. 잠시 뒤에 다시 누르십시오";

}  // namespace

TranslateAction::TranslateAction(Collaborators collaborators)
    : c_(collaborators),
      toolbox_(collaborators),
      ownWindowRoute_(toolbox_, collaborators.windows, collaborators.keyboard),
      accessibilityRoute_(toolbox_, collaborators.focusedText, collaborators.keyboard),
      keyboardRoute_(toolbox_, collaborators.focusedText, collaborators.pasteboard,
                     collaborators.keyboard, collaborators.inputSources,
                     collaborators.conventions) {}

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
    // The hint and the route carry over from the previous press until the new run's route
    // sets its own, as the observable lastHint and lastRoute always did.
    press_ = std::make_shared<Press>(
        Press{slot, std::move(*front), c_.loop.wallNow(), lastHint(), lastRoute()});
    spawn(c_.loop, perform(press_));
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

Task<void> TranslateAction::perform(std::shared_ptr<Press> press) {
    Outcome outcome;
    try {
        outcome = co_await route(*press);
    } catch (...) {
        outcome = Outcome::message(describe(std::current_exception(), [this] {
            c_.loop.post([alive = liveness_.watch()] {
                if (TranslateAction* self = alive.get()) {
                    self->openSettings();
                }
            });
        }));
    }
    finish(outcome, *press);
}

Task<TranslateAction::Outcome> TranslateAction::route(Press& press) {
    const int pid = press.application.processIdentifier;
    if (pid == c_.workspace.processIdentifier()) {
        co_return co_await ownWindowRoute_.runInOwnWindow(press);
    }
    Outcome outcome = co_await accessibilityRoute_.runWithAccessibility(press, pid);
    if (outcome.kind == Outcome::Kind::useKeyboard) {
        outcome = co_await keyboardRoute_.runWithKeyboard(press, pid);
    }
    co_return outcome;
}

void TranslateAction::finish(const Outcome& outcome, const Press& press) {
    // An untimed progress toast is up exactly when no timed hide is pending.
    if (!c_.toast.hideWork()) {
        c_.toast.fadeOut();
    }
    if (outcome.kind == Outcome::Kind::message) {
        c_.toast.show(outcome.text, press.hint, messageDuration);
    }
    const std::int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(c_.loop.wallNow() - press.start)
            .count();
    appLog().log("done in %{public}ldms mode=%u app=%{public}s route=%{public}s", elapsed,
                 Shortcut::rawValue(press.slot), press.application.bundleIdentifier.value_or("?"),
                 press.route);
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
    } catch (const TextTooLong& tooLong) {
        return tooLong.what();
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

}  // namespace tervala
