/*
 * Translates the selection, or else the text between the line start and the caret, by sending keys
 * to the front application and reading what its copy command leaves on the pasteboard. The run
 * first rules out a focus that must get no keys, then saves the pasteboard, copies, translates and
 * pastes. Saved travels through these steps: its change count tells the route's own copies from
 * another program's, and its snapshot is what finally goes back. The snapshot has to exist before
 * the first copy key, because that key overwrites the pasteboard.
 */
#include "Tervala/run/KeyboardRoute.h"

#include <chrono>

#include "Tervala/run/TextRules.h"
#include "support/Logger.h"
#include "support/Sleep.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::duration<double> knownSelectionCopyLimit = 0.6s;
// Shorter, because without a known selection there may be nothing to copy, and then the whole
// limit passes before the route moves on.
constexpr std::chrono::duration<double> blindCopyLimit = 0.25s;
constexpr std::chrono::duration<double> paragraphCopyLimit = 0.6s;
// Gives the application time to extend its selection before the copy key arrives.
constexpr auto paragraphSelectPause = 60ms;

constexpr const char* notAWritingField = "글을 쓰는 칸에 커서를 두고 누르십시오";
constexpr const char* unreadable = "이 칸의 글을 읽지 못했습니다";

}  // namespace

Task<RouteOutcome> KeyboardRoute::runWithKeyboard(Press& press, int pid) {
    press.route = "keyboard";
    co_await toolbox_.waitForModifierRelease();
    if (!toolbox_.isStillInFront(press)) {
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }

    // Nothing is sent or saved before the focus is known to take text.
    const FocusedText::Lookup focus = focusedText_.lookUp(pid);
    const std::optional<FocusedText>& field = focus.field;
    if (std::optional<RouteOutcome> refusal = refusalBeforeKeys(press, focus)) {
        co_return *refusal;
    }
    // Reading the range is itself a question to the application, so wentUnanswered is asked again
    // after it. Without that, a timeout would look like a field that reports no selection.
    const std::optional<TextRange> selection = field ? field->selectedRange() : std::nullopt;
    if (field && field->wentUnanswered()) {
        co_return toolbox_.unanswered(press);
    }

    std::optional<ClipboardSnapshot> taken = ClipboardSnapshot::take(pasteboard_);
    if (!taken) {
        co_return RouteOutcome::message(RouteOutcome::clipboardUnreadable);
    }
    // The count belongs to the contents just saved; a different count later means that someone has
    // copied since.
    Saved saved{std::move(*taken), pasteboard_.changeCount()};
    const CommandKeys keys = CommandKeys::current(inputSources_);
    std::optional<std::string> segment;
    bool extended = false;

    // A bare caret has nothing to copy yet, nor has a program that holds no selection.
    const bool maySelect =
        selection ? selection->length > 0 : pasteboard_.frontWindowHoldsSelection().value_or(true);
    // A selection of length 0 skips this copy and one of length 5 makes it. With no range to go
    // by, the pasteboard's answer decides, and if that is unknown too, the copy is tried.
    if (maySelect) {
        std::optional<std::string> copied =
            co_await copy(keys, selection ? knownSelectionCopyLimit : blindCopyLimit, saved);
        if (!saved.whole) {
            co_return RouteOutcome::message(RouteOutcome::clipboardUnreadable);
        }
        // A missing or empty copy falls through to selecting the line. A copy with text but no
        // Hangul ends the run here, so the user's own selection is never widened.
        if (copied && !copied->empty()) {
            if (!TextRules::containsHangul(std::string_view(*copied))) {
                std::move(saved.snapshot).restore();
                co_return RouteOutcome::message(RouteOutcome::noHangul);
            }
            segment = std::move(copied);
        }
    }
    if (!segment) {
        const DesktopConventions::Chord extend = conventions_.extendSelectionToLineStart;
        keyboard_.press(extend.keyCode, extend.flags);
        co_await sleepFor(paragraphSelectPause);
        std::optional<std::string> line = co_await copy(keys, paragraphCopyLimit, saved);
        // The pasteboard now holds a copy that could not be saved, so nothing is restored over it
        // and just the selection is undone.
        if (!saved.whole) {
            collapseSelection();
            co_return RouteOutcome::message(RouteOutcome::clipboardUnreadable);
        }
        if (!line) {
            std::move(saved.snapshot).restore();
            co_return RouteOutcome::message(unreadable);
        }
        // From here on the selection is the route's own, so the failure paths below that still
        // send keys collapse it. A selection the user made stays as it was.
        extended = true;
        // At the start of a line the selection reaches back over the previous paragraph, which
        // is not the caret's line: the same empty segment that the accessibility route reads.
        if (!TextRules::containsHangul(std::string_view(*line)) ||
            TextRules::endsWithLineBreak(*line)) {
            std::move(saved.snapshot).restore();
            // An empty copy shows no selected text, so there is nothing to collapse.
            if (!line->empty()) {
                collapseSelection();
            }
            co_return RouteOutcome::message(RouteOutcome::noHangul);
        }
        segment = std::move(line);
    }

    std::string translation;
    try {
        translation = co_await toolbox_.translate(press, std::move(*segment));
    } catch (...) {
        // A failed translation must still give the clipboard back before the error goes on to the
        // caller.
        saved.restoreUnlessCopiedElsewhere(pasteboard_);
        if (extended) {
            collapseSelection();
        }
        throw;
    }
    // Keys sent now would select and paste in whatever the user switched to.
    if (!toolbox_.isStillInFront(press)) {
        // The clipboard can be restored from anywhere, but the collapse key is left out, since it
        // would reach the other application.
        saved.restoreUnlessCopiedElsewhere(pasteboard_);
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }
    // Translation can take long enough for the user to copy something else. The paste overwrites
    // the pasteboard, so that newer copy has to become the snapshot first, or the run ends without
    // pasting.
    saved.takeAgainIfCopiedElsewhere(pasteboard_);
    if (!saved.whole) {
        if (extended) {
            collapseSelection();
        }
        co_return RouteOutcome::message(RouteOutcome::clipboardUnreadable);
    }

    // The paste replaces the text that is still selected. The snapshot moves along, and the
    // toolbox puts it back afterwards.
    co_await toolbox_.paste(keys.paste, std::move(translation), std::move(saved.snapshot));
    co_return RouteOutcome::done();
}

// Returns nullopt when keys may be sent, which includes a lookup that found no field and reported
// no failure. Silence is checked first, because the later answers mean little from an application
// that does not reply.
std::optional<RouteOutcome> KeyboardRoute::refusalBeforeKeys(Press& press,
                                                             const FocusedText::Lookup& focus) {
    const std::optional<FocusedText>& field = focus.field;
    // A stopped program off the accessibility bus answers nothing that could time out, and
    // would act on the keys once it runs again.
    if (focus.unanswered || (field && field->wentUnanswered()) || toolbox_.isStopped(press)) {
        return toolbox_.unanswered(press);
    }
    if (field && field->isSecure()) {
        return RouteOutcome::message(RouteOutcome::passwordField);
    }
    // The bundle identifier also catches a terminal whose focused field could not be found.
    if ((field && field->isTerminal()) ||
        conventions_.isTerminal(press.application.bundleIdentifier)) {
        press.hint = toolbox_.windowHint(press);
        return RouteOutcome::message(RouteOutcome::terminal);
    }
    if (field && !field->looksEditable()) {
        // looksEditable may be false just because its question timed out; this keeps that case
        // from being reported as a field that takes no text.
        if (field->wentUnanswered()) {
            return toolbox_.unanswered(press);
        }
        appLog().log("keyboard route skipped: focus is %{public}s, not a text field",
                     field->role().value_or("nil"));
        return RouteOutcome::message(notAWritingField);
    }
    return std::nullopt;
}

bool KeyboardRoute::Saved::copiedElsewhere(const Pasteboard& pasteboard) const {
    return pasteboard.changeCount() != count;
}

// Restoring moves the snapshot out, so it can be done once per Saved.
void KeyboardRoute::Saved::restoreUnlessCopiedElsewhere(const Pasteboard& pasteboard) {
    if (!copiedElsewhere(pasteboard)) {
        std::move(snapshot).restore();
    }
}

// Leaves count as it is; copy() brings it up to date after its own key press. On failure the old
// snapshot stays, but whole tells callers not to go on.
void KeyboardRoute::Saved::takeAgainIfCopiedElsewhere(Pasteboard& pasteboard) {
    if (!copiedElsewhere(pasteboard)) {
        return;
    }
    std::optional<ClipboardSnapshot> taken = ClipboardSnapshot::take(pasteboard);
    whole = taken.has_value();
    if (taken) {
        snapshot = std::move(*taken);
    }
}

Task<std::optional<std::string>> KeyboardRoute::copy(CommandKeys keys,
                                                     std::chrono::duration<double> timeout,
                                                     Saved& saved) {
    Pasteboard& pasteboard = pasteboard_;
    saved.takeAgainIfCopiedElsewhere(pasteboard);
    if (!saved.whole) {
        co_return std::nullopt;
    }
    // Read before the key press, so that even an immediate copy shows up as a change.
    const std::int64_t count = pasteboard.changeCount();
    keyboard_.press(keys.copy, conventions_.commandFlag);
    std::optional<std::string> copied =
        co_await ClipboardSnapshot::waitForNewText(pasteboard, count, timeout);
    // The application's copy becomes the known contents. If it raised the count from 7 to 8, then
    // 8 is remembered, and a later 9 means another program copied.
    saved.count = pasteboard.changeCount();
    co_return copied;
}

void KeyboardRoute::collapseSelection() {
    const DesktopConventions::Chord collapse = conventions_.collapseSelection;
    keyboard_.press(collapse.keyCode, collapse.flags);
}

}  // namespace tervala
