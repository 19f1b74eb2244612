#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"
#include "support/Geometry.h"
#include "support/TextRange.h"

namespace tervala::sim {

// A focusable element of a simulated application: a text field by default, or any control.
// It edits its text the way an application does, with an undo step per change.
class SimElement final : public AXElement {
public:
    // Each unit of text is drawn this wide, each line this high, from the frame's top-left.
    static constexpr double characterWidth = 8;
    static constexpr double lineHeight = 18;

    struct State {
        std::u16string value;
        TextRange selection;
        bool operator==(const State&) const = default;
    };

    int pid = 0;  // the application it belongs to
    std::optional<std::string> role = std::string(AXRoleName::textField);
    std::optional<std::string> subrole;
    bool hasValue = true;            // a button or a group has no text
    bool valueIsAttributed = false;  // gives its text as an attributed string only
    bool reportsSelection = true;
    std::u16string value;
    TextRange selection;
    std::optional<std::int64_t> insertionPointLineNumber;
    std::set<std::string, std::less<>> settable = {std::string(AXAttribute::selectedTextRange),
                                                   std::string(AXAttribute::selectedText),
                                                   std::string(AXAttribute::value)};
    // Accessibility coordinates: origin at the primary screen's top-left, y growing downwards.
    Rect frame{100, 200, 400, 54};
    // Replaces the drawn layout when set, for elements that report odd bounds.
    std::function<std::optional<Rect>(TextRange)> boundsOverride;
    // The syllable the input method is still composing; not yet part of the value.
    std::u16string composition;
    // Firefox's editor: a paste over a selection that starts a line puts the pasted text at the
    // end of the line above, the line break gone; it also says so when asked.
    bool joinsLineOnPaste = false;
    std::vector<State> undoHistory;
    float messagingTimeout = 0;

    std::u16string selectedText() const;
    // Replaces the selection by text as one undo step; the caret ends after it.
    void replaceSelection(std::u16string_view text);
    void undo();
    void select(TextRange range);
    // Shift+Option+Up: from the selection's start back to the start of its paragraph (or the
    // previous one when already there), keeping the selection's end.
    void extendSelectionToParagraphStart();
    // Right arrow: a selection collapses to its end, a caret moves one unit on.
    void moveRight();
    void commitComposition();
    std::optional<Rect> boundsForRange(TextRange range) const;

private:
    // The range cut to the text, so a scene may set any selection.
    TextRange clamped(TextRange range) const;
};

}  // namespace tervala::sim
