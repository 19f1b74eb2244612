#pragma once

#include <functional>

#include <QPlainTextEdit>

#include "platform/TextView.h"

namespace tervala::qt {

// The program's own editable text view. Qt's text document counts positions in UTF-16 units
// as the core does, and keeps each edit block as one undo step: the core's replacement is such
// a block, so it never joins the typing before or after it.
class QtTextView final : public QPlainTextEdit, public TextView {
public:
    QtTextView();

    bool isEditable() const override { return !isReadOnly(); }
    std::u16string string() const override;
    TextRange selectedRange() const override;
    void breakUndoCoalescing() override {}
    void insertText(const std::u16string& text, TextRange replacementRange) override;

    // A new value from whoever the text is bound to; it is not an edit of the user's, so it
    // is not reported back.
    void setString(const std::u16string& text);

    // Told the whole text after every change the user or the core makes.
    std::function<void(const std::u16string&)> onChange;

private:
    bool settingString_ = false;
};

}  // namespace tervala::qt
