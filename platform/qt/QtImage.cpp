#include "platform/qt/QtImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace tervala::qt {

namespace {

QPainterPath painterPath(const VectorPath& path) {
    QPainterPath out;
    for (const auto& element : path.elements) {
        switch (element.kind) {
            case VectorPath::Element::Kind::moveTo:
                out.moveTo(element.to.x, element.to.y);
                break;
            case VectorPath::Element::Kind::lineTo:
                out.lineTo(element.to.x, element.to.y);
                break;
            case VectorPath::Element::Kind::curveTo:
                out.cubicTo(element.control1.x, element.control1.y, element.control2.x,
                            element.control2.y, element.to.x, element.to.y);
                break;
            case VectorPath::Element::Kind::ovalInRect:
                out.addEllipse(QRectF(element.rect.x, element.rect.y, element.rect.width,
                                      element.rect.height));
                break;
        }
    }
    return out;
}

QColor colorOf(const Color& color, bool isTemplate, const QColor& ink) {
    QColor out = isTemplate || color.named == Color::Named::black ? ink : QColor(255, 149, 0);
    out.setAlphaF(static_cast<float>(color.alpha * (isTemplate ? 1.0 : ink.alphaF())));
    return out;
}

}  // namespace

QImage QtImage::render(double scale, const QColor& ink) const {
    const QSize pixels(static_cast<int>(std::ceil(drawing_.size.width * scale)),
                       static_cast<int>(std::ceil(drawing_.size.height * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    if (!drawing_.flipped) {
        // The drawing's origin is at the lower left with y going up.
        painter.translate(0, drawing_.size.height);
        painter.scale(1, -1);
    }
    for (const auto& step : drawing_.steps) {
        const QColor color = colorOf(step.color, drawing_.isTemplate, ink);
        const QPainterPath path = painterPath(step.path);
        if (step.paint == VectorImage::Step::Paint::fill) {
            painter.fillPath(path, color);
            continue;
        }
        QPen pen(color, step.lineWidth);
        pen.setCapStyle(step.lineCap == VectorImage::LineCap::round ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(step.lineJoin == VectorImage::LineJoin::round ? Qt::RoundJoin
                                                                       : Qt::MiterJoin);
        painter.strokePath(path, pen);
    }
    return image;
}

QIcon QtImage::icon(const QColor& ink) const {
    if (!icon_.isNull() && ink == iconInk_) {
        return icon_;
    }
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const double scale = side / std::max(drawing_.size.width, 1.0);
        icon.addPixmap(QPixmap::fromImage(render(scale, ink)));
    }
    iconInk_ = ink;
    icon_ = icon;
    return icon;
}

}  // namespace tervala::qt
