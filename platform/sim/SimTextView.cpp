/*
 * Keeps a UTF-16 text, its selection and two stacks of undo steps in agreement. insertText, type
 * and deleteBackward edit through replace, which records a step and moves the caret, and then call
 * changed, which reports the whole text. undo and redo apply a recorded step to the string
 * directly and move it to the other stack. The coalescing flag decides whether an insert may
 * extend the newest step.
 */
#include "platform/sim/SimTextView.h"

#include <unicode/utf16.h>

namespace tervala::sim {

void SimTextView::insertText(const std::u16string& text, TextRange replacementRange) {
    if (!contains(replacementRange)) {
        return;
    }
    replace(replacementRange, text);
    changed();
}

void SimTextView::select(TextRange range) {
    // replace checks no bounds, and type and deleteBackward hand it the selection as it is, so the
    // selection must lie inside the text.
    selection_ = range.clampedTo(static_cast<std::int64_t>(string_.size()));
    coalescing_ = false;
}

void SimTextView::type(std::u16string_view characters) {
    if (!editable || characters.empty()) {
        return;
    }
    replace(selection_, characters);
    changed();
}

void SimTextView::deleteBackward() {
    if (!editable) {
        return;
    }
    TextRange range = selection_;
    if (range.length == 0) {
        if (range.location == 0) {
            return;
        }
        // A character outside the basic plane goes as a whole, never half a surrogate pair.
        std::int64_t start = range.location;
        U16_BACK_1(string_.data(), 0, start);
        range = {start, range.location - start};
    }
    // Deleting is a step of its own, apart from the typing before it.
    coalescing_ = false;
    replace(range, {});
    // replace has just turned coalescing on; left on, typing at this spot would join the
    // deletion's step.
    coalescing_ = false;
    changed();
}

bool SimTextView::undo() {
    if (!editable || undo_.empty()) {
        return false;
    }
    UndoStep step = std::move(undo_.back());
    undo_.pop_back();
    // With "ab" typed over "xyz" at 4, undo puts "xyz" in place of 2 units at 4, and redo puts
    // "ab" in place of 3.
    string_.replace(static_cast<std::size_t>(step.location), step.inserted.size(), step.removed);
    selection_ = step.selectionBefore;
    redo_.push_back(std::move(step));
    coalescing_ = false;
    changed();
    return true;
}

bool SimTextView::redo() {
    if (!editable || redo_.empty()) {
        return false;
    }
    UndoStep step = std::move(redo_.back());
    redo_.pop_back();
    string_.replace(static_cast<std::size_t>(step.location), step.removed.size(), step.inserted);
    selection_ = {step.location + static_cast<std::int64_t>(step.inserted.size()), 0};
    undo_.push_back(std::move(step));
    coalescing_ = false;
    changed();
    return true;
}

// Leaves onChange uncalled, so a value set by the owner is not echoed back.
void SimTextView::setString(std::u16string string) {
    string_ = std::move(string);
    selection_ = {static_cast<std::int64_t>(string_.size()), 0};
    undo_.clear();
    redo_.clear();
    coalescing_ = false;
}

bool SimTextView::contains(TextRange range) const {
    return range.location >= 0 && range.length >= 0 &&
           range.end() <= static_cast<std::int64_t>(string_.size());
}

void SimTextView::replace(TextRange range, std::u16string_view text) {
    auto inserted = static_cast<std::int64_t>(text.size());
    // A step that inserted "ab" at 3 ends at 5: a plain insert at 5 joins it, one at 4 starts a
    // new step.
    bool continuesLastStep =
        coalescing_ && range.length == 0 && !undo_.empty() &&
        undo_.back().location + static_cast<std::int64_t>(undo_.back().inserted.size()) ==
            range.location;
    if (continuesLastStep) {
        undo_.back().inserted += text;
    } else {
        undo_.push_back({range.location, std::u16string(text),
                         string_.substr(static_cast<std::size_t>(range.location),
                                        static_cast<std::size_t>(range.length)),
                         selection_});
    }
    // A new edit ends what could be redone, as in any editor.
    redo_.clear();
    string_.replace(static_cast<std::size_t>(range.location),
                    static_cast<std::size_t>(range.length), text);
    selection_ = {range.location + inserted, 0};
    coalescing_ = true;
}

void SimTextView::changed() {
    // Called through a copy, so the handler may assign a new onChange while it runs.
    if (auto notify = onChange) {
        notify(string_);
    }
}

}  // namespace tervala::sim
