#include "platform/qt/QtTextView.h"

#include <QTextBlock>
#include <QTextCursor>

namespace tervala::qt {

QtTextView::QtTextView() {
    setTabChangesFocus(true);
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingString_ && onChange) {
            // Copied: the owner may answer with a new tree that rebinds it.
            auto notify = onChange;
            notify(string());
        }
    });
}

// The raw text keeps every unit in place (toPlainText would turn a no-break space into a
// space); only the paragraph separators between blocks become line feeds.
std::u16string QtTextView::string() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toStdU16String();
}

TextRange QtTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void QtTextView::insertText(const std::u16string& text, TextRange replacementRange) {
    const auto length = static_cast<std::int64_t>(string().size());
    if (replacementRange.location < 0 || replacementRange.length < 0 ||
        replacementRange.end() > length) {
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(replacementRange.location));
    cursor.setPosition(static_cast<int>(replacementRange.end()), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.insertText(QString::fromStdU16String(text));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void QtTextView::setString(const std::u16string& text) {
    settingString_ = true;
    setPlainText(QString::fromStdU16String(text));
    moveCursor(QTextCursor::End);
    settingString_ = false;
}

}  // namespace tervala::qt
