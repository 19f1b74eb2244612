#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

#include "platform/Image.h"
#include "platform/VectorImage.h"

namespace tervala::qt {

// An image drawn from its vector description at whatever scale a surface asks for. A
// template image takes the ink it is given, keeping only its own alpha.
class QtImage final : public Image {
public:
    explicit QtImage(VectorImage drawing) : drawing_(std::move(drawing)) {}

    const VectorImage& drawing() const { return drawing_; }
    // The drawing at scale device pixels per point, on a transparent ground.
    QImage render(double scale, const QColor& ink) const;
    // Sharp at the tray's usual sizes; drawn once for each ink.
    QIcon icon(const QColor& ink) const;

private:
    VectorImage drawing_;
    mutable QColor iconInk_;
    mutable QIcon icon_;
};

}  // namespace tervala::qt
