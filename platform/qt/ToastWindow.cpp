#include "platform/qt/ToastWindow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tervala::qt {

namespace {

// A heads-up display's colours; without a compositor the box cannot be see-through.
const QColor background(38, 38, 40);
const QColor foreground(245, 245, 247);

QPainterPath roundedBox(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

ToastWindow::ToastWindow(double cornerRadius, double fontSize)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("toast"));
    QFont label = font();
    label.setPointSizeF(fontSize);
    label.setWeight(QFont::Medium);
    setFont(label);
}

void ToastWindow::setText(const QString& text) {
    text_ = text;
    // Named after what it says, for screen readers and whatever else lists the desktop's windows.
    setWindowTitle(text);
    update();
}

QSizeF ToastWindow::textSize() const {
    const QFontMetricsF metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

void ToastWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedBox(rect(), cornerRadius_), background);
    painter.setPen(foreground);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

// Clipped to the rounded box, so the corners show what lies behind the window.
void ToastWindow::resizeEvent(QResizeEvent* /*event*/) {
    setMask(QRegion(roundedBox(rect(), cornerRadius_).toFillPolygon().toPolygon()));
}

}  // namespace tervala::qt
