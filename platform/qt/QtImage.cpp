#include "platform/qt/QtImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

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

// A stroke in device pixels, its width a whole number of them and its points on the pixel grid
// (centres for an odd width, edges for an even one), so that a thin line at tray sizes is one
// solid run of pixels rather than two grey ones.
std::pair<QPainterPath, double> onPixelGrid(const QPainterPath& path, double lineWidth,
                                            const QTransform& toDevice) {
    const double width = std::max(1.0, std::round(lineWidth * toDevice.m11()));
    const double offset = std::fmod(width, 2.0) == 1.0 ? 0.5 : 0.0;
    QPainterPath snapped = toDevice.map(path);
    for (int index = 0; index < snapped.elementCount(); ++index) {
        const QPainterPath::Element point = snapped.elementAt(index);
        snapped.setElementPositionAt(index, std::round(point.x - offset) + offset,
                                     std::round(point.y - offset) + offset);
    }
    return {snapped, width};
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
    QTransform toDevice = QTransform::fromScale(scale, scale);
    if (!drawing_.flipped) {
        // The drawing's origin is at the lower left with y going up.
        toDevice.translate(0, drawing_.size.height);
        toDevice.scale(1, -1);
    }
    for (const auto& step : drawing_.steps) {
        const QColor color = colorOf(step.color, drawing_.isTemplate, ink);
        const QPainterPath path = painterPath(step.path);
        if (step.paint == VectorImage::Step::Paint::fill) {
            painter.fillPath(toDevice.map(path), color);
            continue;
        }
        const auto [snapped, width] = onPixelGrid(path, step.lineWidth, toDevice);
        QPen pen(color, width);
        pen.setCapStyle(step.lineCap == VectorImage::LineCap::round ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(step.lineJoin == VectorImage::LineJoin::round ? Qt::RoundJoin
                                                                       : Qt::MiterJoin);
        painter.strokePath(snapped, pen);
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
