#include "platform/qt/AppIconArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tervala::qt {

QImage appIconImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = side;
    QLinearGradient ground(0, 0, 0, s);
    ground.setColorAt(0, QColor(70, 140, 255));
    ground.setColorAt(1, QColor(30, 90, 220));
    QPainterPath square;
    square.addRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.22 * s, 0.22 * s);
    painter.fillPath(square, ground);
    QFont font;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(0.42 * s));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(QRectF(0.1 * s, 0.08 * s, 0.5 * s, 0.5 * s), Qt::AlignCenter,
                     QString::fromUtf8("가"));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0.42 * s, 0.42 * s, 0.5 * s, 0.5 * s), Qt::AlignCenter,
                     QStringLiteral("A"));
    return image;
}

}  // namespace tervala::qt
