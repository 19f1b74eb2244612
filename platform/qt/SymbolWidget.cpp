#include "platform/qt/SymbolWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/ViewStyles.h"

namespace tervala::qt {

namespace {

bool isFilledCircle(const std::string& name) {
    return name.ends_with(".circle.fill");
}

bool isCheckmark(const std::string& name) {
    return name.starts_with("checkmark");
}

bool isWarning(const std::string& name) {
    return name.starts_with("exclamationmark.triangle");
}

// A check mark in a square of side s at the origin.
QPainterPath checkPath(double s) {
    QPainterPath path;
    path.moveTo(0.22 * s, 0.52 * s);
    path.lineTo(0.42 * s, 0.72 * s);
    path.lineTo(0.78 * s, 0.3 * s);
    return path;
}

// A warning sign: a filled triangle with a mark cut out of it, in a square of side s.
void paintWarning(QPainter& painter, double s, const QColor& color) {
    QPainterPath triangle;
    triangle.moveTo(0.5 * s, 0.06 * s);
    triangle.lineTo(0.96 * s, 0.9 * s);
    triangle.lineTo(0.04 * s, 0.9 * s);
    triangle.closeSubpath();
    painter.fillPath(triangle, color);
    QPen pen(Qt::white, std::max(1.5, s / 9));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(0.5 * s, 0.38 * s), QPointF(0.5 * s, 0.6 * s));
    painter.drawPoint(QPointF(0.5 * s, 0.76 * s));
}

}  // namespace

SymbolWidget::SymbolWidget(const Symbol& symbol) {
    setSymbol(symbol);
    setAccessibleName(QString::fromStdString(symbol.name));
}

void SymbolWidget::setSymbol(const Symbol& symbol) {
    symbol_ = symbol;
    setFont(fontFor(symbol.style, font()));
    updateGeometry();
    update();
}

QSize SymbolWidget::sizeHint() const {
    const int side = QFontMetrics(font()).height();
    return {side, side};
}

void SymbolWidget::paintEvent(QPaintEvent* /*event*/) {
    if (!isCheckmark(symbol_.name) && !isWarning(symbol_.name)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate((width() - side) / 2, (height() - side) / 2);
    const QColor color = colorFor(symbol_.style.color, palette());
    if (isWarning(symbol_.name)) {
        paintWarning(painter, side, color);
        return;
    }
    QColor mark = color;
    if (isFilledCircle(symbol_.name)) {
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.fillPath(circle, color);
        mark = Qt::white;
    }
    QPen pen(mark, std::max(1.5, side / 8));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(checkPath(side), pen);
}

}  // namespace tervala::qt
