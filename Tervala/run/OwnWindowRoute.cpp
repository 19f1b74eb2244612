/*
 * Translates text in the program's own focused view without keys or clipboard: it reads the target
 * range, waits for the translation, and writes back if view and text are unchanged.
 */
#include "Tervala/run/OwnWindowRoute.h"

#include "Tervala/run/TextRules.h"
#include "support/Utf16.h"

namespace tervala {

namespace {

constexpr const char* notAWritingField = "글을 쓰는 칸에서 누르십시오";

}  // namespace

TextView* OwnWindowRoute::focusedTextView() {
    Window* window = windows_.keyWindow();
    auto* view = window ? dynamic_cast<TextView*>(window->firstResponder()) : nullptr;
    return view && view->isEditable() ? view : nullptr;
}

Task<RouteOutcome> OwnWindowRoute::runInOwnWindow(Press& press) {
    press.route = "own";
    // Text still being composed is committed first, so that the string and selection read below
    // include it.
    co_await keyboard_.commitComposition();
    TextView* view = focusedTextView();
    if (!view) {
        co_return RouteOutcome::message(notAWritingField);
    }
    const std::u16string text = view->string();
    const TextRange range = TextRules::targetRange(text, view->selectedRange());
    const std::u16string segment = TextRules::segment(text, range);
    if (!TextRules::containsHangul(segment)) {
        co_return RouteOutcome::message(RouteOutcome::noHangul);
    }
    const std::string translation = co_await toolbox_.translate(press, utf8(segment));
    // The window may have rebuilt its views, or the user gone to another application, meanwhile:
    // write only into the one still focused in front.
    if (!toolbox_.isStillInFront(press) || focusedTextView() != view) {
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }
    // The range was computed before the wait. If an edit moved or changed the segment, writing
    // there would replace other text.
    if (!TextRules::holds(view->string(), range, segment)) {
        co_return RouteOutcome::message(RouteOutcome::fieldChanged);
    }
    // Breaking before and after the insertion keeps it apart from neighbouring typing, so one undo
    // takes back just the translation.
    view->breakUndoCoalescing();
    view->insertText(utf16(translation), range);
    view->breakUndoCoalescing();
    co_return RouteOutcome::done();
}

}  // namespace tervala
