#pragma once

#include <QWidget>

namespace tervala::qt {

// The toast's window: a rounded dark box with one centred line of text. It never takes the
// focus, never activates the program and lets every click through to what lies below.
class ToastWindow final : public QWidget {
public:
    ToastWindow(double cornerRadius, double fontSize);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The size the text takes on one line.
    QSizeF textSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double cornerRadius_;
    QString text_;
};

}  // namespace tervala::qt
