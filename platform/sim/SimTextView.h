#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextView.h"

namespace tervala::sim {

// An editable text view with a selection and an undo manager. Edits made in one go (a run of
// typing, or inserts without a break between them) are one undo step, as in a real text view.
class SimTextView final : public TextView {
public:
    bool isEditable() const override { return editable; }
    std::u16string string() const override { return string_; }
    TextRange selectedRange() const override { return reportedSelection.value_or(selection_); }
    void breakUndoCoalescing() override { coalescing_ = false; }
    void insertText(const std::u16string& text, TextRange replacementRange) override;

    // What the user does. Each does nothing while the view is not editable.
    void select(TextRange range);
    void type(std::u16string_view characters);
    void deleteBackward();
    // Takes back the last step; false when there is none.
    bool undo();
    // Makes the last step taken back again; false when there is none, or an edit came since.
    bool redo();

    // A new value from whoever the text is bound to: no undo step, and the old steps go, since
    // they describe a text that is no longer there.
    void setString(std::u16string string);
    std::size_t undoStepCount() const { return undo_.size(); }

    bool editable = true;
    // Reported in place of the real selection, as by a view whose delegate keeps a stale range.
    std::optional<TextRange> reportedSelection;
    // Told the whole text after every change the view makes.
    std::function<void(const std::u16string&)> onChange;

private:
    struct UndoStep {
        std::int64_t location = 0;
        std::u16string inserted;
        std::u16string removed;
        TextRange selectionBefore;
    };

    bool contains(TextRange range) const;
    void replace(TextRange range, std::u16string_view text);
    void changed();

    std::u16string string_;
    TextRange selection_;
    std::vector<UndoStep> undo_;
    std::vector<UndoStep> redo_;
    bool coalescing_ = false;
};

}  // namespace tervala::sim
