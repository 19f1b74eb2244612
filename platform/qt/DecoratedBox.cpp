#include "platform/qt/DecoratedBox.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "platform/qt/ViewStyles.h"

namespace tervala::qt {

namespace {

int points(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

DecoratedBox::DecoratedBox(const ViewDecoration& decoration, QWidget* content)
    : decoration_(decoration), content_(content) {
    auto* layout = new QVBoxLayout(this);
    const EdgeInsets& padding = decoration.padding;
    layout->setContentsMargins(points(padding.leading), points(padding.top),
                               points(padding.trailing), points(padding.bottom));
    layout->setSpacing(0);
    layout->addWidget(content);
    if (decoration.width) {
        setFixedWidth(points(*decoration.width));
    }
    if (decoration.height) {
        setFixedHeight(points(*decoration.height));
    }
    if (decoration.fillsWidth) {
        setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    }
}

void DecoratedBox::paintEvent(QPaintEvent* /*event*/) {
    if (!decoration_.background) {
        return;
    }
    const Shape& shape = *decoration_.background;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the outline lies inside the box, so it is not clipped.
    const double inset = shape.stroke ? shape.strokeWidth / 2 : 0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    if (shape.kind == Shape::Kind::circle) {
        const double side = std::min(box.width(), box.height());
        path.addEllipse(
            QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
    } else {
        path.addRoundedRect(box, shape.cornerRadius, shape.cornerRadius);
    }
    QColor fill = colorFor(shape.fill, palette());
    fill.setAlphaF(static_cast<float>(fill.alphaF() * shape.fillOpacity));
    painter.fillPath(path, fill);
    if (shape.stroke) {
        QColor stroke = colorFor(*shape.stroke, palette());
        stroke.setAlphaF(static_cast<float>(stroke.alphaF() * shape.strokeOpacity));
        painter.strokePath(path, QPen(stroke, shape.strokeWidth));
    }
}

}  // namespace tervala::qt
