// A Qt 6 window holding one focused field, for the tests on a real desktop.
//
//     tervala_qt_field KIND TEXT CARET
//
// KIND is line (a line edit) or plain (a plain text edit), inside a window, or plain-window (a
// plain text edit that is the window itself, as in a small editor); CARET counts characters, as
// for gtk_field.py. The program prints "ready" once the field has the focus in the active window,
// then the field's text as a JSON string after each change.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

void report(const QString& text) {
    std::puts(nlohmann::json(text.toStdString()).dump().c_str());
    std::fflush(stdout);
}

// Qt places the caret in UTF-16 units.
int utf16Offset(const QString& text, int characters) {
    qsizetype at = 0;
    for (int walked = 0; walked < characters && at < text.size(); ++walked) {
        at += text.at(at).isHighSurrogate() ? 2 : 1;
    }
    return static_cast<int>(at);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fputs("usage: tervala_qt_field line|plain|plain-window TEXT CARET\n", stderr);
        return 2;
    }
    const QString kind = QString::fromUtf8(argv[1]);
    const QString text = QString::fromUtf8(argv[2]);
    const int caret = utf16Offset(text, QString::fromUtf8(argv[3]).toInt());

    QWidget* field = nullptr;
    std::function<void()> placeCaret;
    if (kind.startsWith("plain")) {
        auto* edit = new QPlainTextEdit;
        // Setting the text clears the undo history: the user's undo starts here.
        edit->setPlainText(text);
        QObject::connect(edit, &QPlainTextEdit::textChanged,
                         [edit] { report(edit->toPlainText()); });
        placeCaret = [edit, caret] {
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(caret);
            edit->setTextCursor(cursor);
        };
        field = edit;
    } else {
        auto* edit = new QLineEdit;
        edit->setText(text);
        QObject::connect(edit, &QLineEdit::textChanged, [](const QString& now) { report(now); });
        placeCaret = [edit, caret] { edit->setCursorPosition(caret); };
        field = edit;
    }
    // Inside a window, as applications hold their fields, unless the field is the window.
    std::unique_ptr<QWidget> window;
    if (kind.endsWith("-window")) {
        window.reset(field);
    } else {
        window = std::make_unique<QWidget>();
        (new QVBoxLayout(window.get()))->addWidget(field);
    }
    window->setWindowTitle("tervala field");
    window->resize(400, 200);
    window->show();
    window->activateWindow();
    field->setFocus();

    // The window manager activates the window a moment after it is shown.
    QTimer untilFocused;
    QObject::connect(&untilFocused, &QTimer::timeout, [&] {
        if (field->isActiveWindow() && field->hasFocus()) {
            untilFocused.stop();
            placeCaret();
            std::puts("ready");
            std::fflush(stdout);
        }
    });
    untilFocused.start(20);
    return QApplication::exec();
}
