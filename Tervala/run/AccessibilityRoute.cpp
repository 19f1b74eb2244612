#include "Tervala/run/AccessibilityRoute.h"

#include <chrono>
#include <string_view>

#include "Tervala/run/TextRules.h"
#include "support/Logger.h"
#include "support/Sleep.h"
#include "support/Utf16.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

constexpr auto treeRetryDelay = 350ms;
constexpr int selectionChecks = 20;
constexpr auto selectionCheckInterval = 20ms;
// Some applications take a direct write at once and apply it a moment later.
constexpr auto directWriteSettle = 150ms;

// True when text is before with range replaced, compared in place rather than built.
bool isReplaced(std::u16string_view text, std::u16string_view before, TextRange range,
                std::u16string_view replacement) {
    const auto at = static_cast<std::size_t>(range.location);
    const std::size_t tail = before.size() - at - static_cast<std::size_t>(range.length);
    return text.size() == at + replacement.size() + tail &&
           text.substr(0, at) == before.substr(0, at) &&
           text.substr(at, replacement.size()) == replacement &&
           text.substr(at + replacement.size()) == before.substr(before.size() - tail);
}

}  // namespace

Task<RouteOutcome> AccessibilityRoute::runWithAccessibility(Press& press, int pid) {
    press.hint.reset();
    press.route = "ax";
    co_await keyboard_.commitComposition();

    Found found = co_await readField(pid);
    // Keys sent to an application that does not answer wait in its queue and act later on
    // whatever then has the focus.
    if (found.unanswered) {
        co_return toolbox_.unanswered(press);
    }
    if (!found.field) {
        co_return RouteOutcome::useKeyboard();
    }
    const FocusedText& field = found.field->element;
    if (field.isSecure()) {
        co_return RouteOutcome::message(RouteOutcome::passwordField);
    }
    if (field.isTerminal()) {
        const std::optional<TextRange> caret = field.selectedRange();
        press.hint = toolbox_.withinWindow(
            press, caret ? field.screenRect({caret->location, 0}) : std::nullopt);
        co_return RouteOutcome::message(RouteOutcome::terminal);
    }
    const std::optional<Reading> reading = read(*found.field);
    if (!reading) {
        appLog().log("AX not usable: role=%{public}s", field.role().value_or("nil"));
        co_return unusable(press, field);
    }
    const std::u16string& oldText = reading->text;
    const TextRange range = TextRules::targetRange(oldText, reading->selection);
    const std::u16string segment = TextRules::segment(oldText, range);
    std::optional<Rect> caret = field.screenRect({range.end(), 0});
    press.hint = toolbox_.withinWindow(press, caret ? caret : field.screenRect(range));
    if (!TextRules::containsHangul(segment)) {
        co_return RouteOutcome::message(RouteOutcome::noHangul);
    }

    const std::string translation = co_await toolbox_.translate(press, utf8(segment));
    co_await toolbox_.waitForModifierRelease();

    const std::optional<std::u16string> now = field.value();
    if (!now || !TextRules::holds(*now, range, segment) || !isStillTheField(press, field, pid)) {
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }
    const Replacement replacement = replacementOf(field, oldText, range, translation);
    const Selection selection = co_await select(field, replacement.range);
    if (selection == Selection::never) {
        appLog().log("AX selection did not stick → keyboard route");
        co_return unusable(press, field);
    }
    // The user may have moved on while the route waited for the selection; a selection taken
    // at once leaves the check above standing (each is a search of the application's tree).
    if (selection == Selection::afterWaiting && !isStillTheField(press, field, pid)) {
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }
    if (toolbox_.writesDirectly() &&
        co_await writeDirectly(press, field, oldText, replacement.range, replacement.text)) {
        co_return RouteOutcome::done();
    }
    press.route = "ax-select+paste";
    if (co_await toolbox_.pasteKeepingClipboard(replacement.text)) {
        co_return RouteOutcome::done();
    }
    // The clipboard could not have been given back: the field's own write is the one left.
    if (!toolbox_.writesDirectly() &&
        co_await writeDirectly(press, field, oldText, replacement.range, replacement.text)) {
        co_return RouteOutcome::done();
    }
    co_return RouteOutcome::message(RouteOutcome::clipboardUnreadable);
}

AccessibilityRoute::Found AccessibilityRoute::fieldOf(FocusedText::Lookup lookup) {
    if (!lookup.field) {
        return {.unanswered = lookup.unanswered};
    }
    std::optional<std::u16string> value = lookup.field->value();
    const bool unanswered = lookup.field->wentUnanswered();
    return {Field{std::move(*lookup.field), std::move(value)}, unanswered};
}

Task<AccessibilityRoute::Found> AccessibilityRoute::readField(int pid) {
    FocusedText::Source& source = focusedText_;
    Found found = fieldOf(source.lookUp(pid));
    const bool readable = found.field && found.field->value && found.field->element.selectedRange();
    const bool unanswered =
        found.unanswered || (found.field && found.field->element.wentUnanswered());
    // Applications such as Chromium build their tree only once asked; one attempt per process.
    if (!readable && !unanswered && source.enableAccessibilityTree(pid)) {
        co_await sleepFor(treeRetryDelay);
        found = fieldOf(source.lookUp(pid));
    }
    found.unanswered = found.unanswered || unanswered;
    co_return found;
}

AccessibilityRoute::Replacement AccessibilityRoute::replacementOf(const FocusedText& field,
                                                                  std::u16string_view text,
                                                                  TextRange range,
                                                                  std::string translation) {
    const auto at = static_cast<std::size_t>(range.location);
    if (range.length == 0 || at == 0 || !TextRules::isLineBreak(text[at - 1]) ||
        !field.joinsLineOnPaste()) {
        return {range, std::move(translation)};
    }
    return {{range.location - 1, range.length + 1}, utf8(text.substr(at - 1, 1)) + translation};
}

RouteOutcome AccessibilityRoute::unusable(Press& press, const FocusedText& field) const {
    return field.wentUnanswered() ? toolbox_.unanswered(press) : RouteOutcome::useKeyboard();
}

std::optional<AccessibilityRoute::Reading> AccessibilityRoute::read(Field& field) const {
    const std::optional<TextRange> selection = field.element.selectedRange();
    std::optional<std::u16string>& value = field.value;
    // A selection past the end, the platform's "not found" location among them, is unusable.
    if (!value || !selection || static_cast<std::int64_t>(value->size()) < selection->location ||
        !field.element.canSelect()) {
        return std::nullopt;
    }
    return Reading{std::move(*value), *selection};
}

bool AccessibilityRoute::isStillTheField(const Press& press, const FocusedText& field,
                                         int pid) const {
    const std::optional<FocusedText> focused = focusedText_.current(pid);
    return toolbox_.isStillInFront(press) && focused && focused->isSameElement(field);
}

Task<AccessibilityRoute::Selection> AccessibilityRoute::select(const FocusedText& field,
                                                               TextRange range) {
    if (field.selectedRange() != range) {
        // Its status says little: whether the selection stuck is checked below.
        field.select(range);
    }
    if (field.selectedRange() == range) {
        co_return Selection::atOnce;
    }
    for (int check = 0; check < selectionChecks; ++check) {
        co_await sleepFor(selectionCheckInterval);
        if (field.selectedRange() == range) {
            co_return Selection::afterWaiting;
        }
    }
    co_return Selection::never;
}

Task<bool> AccessibilityRoute::writeDirectly(Press& press, const FocusedText& field,
                                             const std::u16string& oldText, TextRange range,
                                             const std::string& translation) {
    const std::u16string english = utf16(translation);
    if (!field.replaceSelection(english)) {
        co_return false;
    }
    // An application may accept the write and change nothing; a paste still works there. One
    // that applies it late must not get the paste as well, so it is given a moment first.
    std::optional<std::u16string> written = field.value();
    if (written == oldText) {
        co_await sleepFor(directWriteSettle);
        written = field.value();
    }
    if (written == oldText) {
        co_return false;
    }
    press.route = "ax-write";
    if (!written || !isReplaced(*written, oldText, range, english)) {
        appLog().log("AX write result differs from expected");
    }
    co_return true;
}

}  // namespace tervala
