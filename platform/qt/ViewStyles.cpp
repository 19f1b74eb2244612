#include "platform/qt/ViewStyles.h"

#include <QFontDatabase>

namespace tervala::qt {

QFont fontFor(const TextStyle& style, const QFont& body) {
    QFont font = style.design == FontDesign::monospaced
                     ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                     : body;
    const double size = body.pointSizeF() > 0 ? body.pointSizeF() : 10;
    switch (style.font) {
        case TextFont::title2:
            font.setPointSizeF(size * 1.35);
            break;
        case TextFont::headline:
            font.setPointSizeF(size);
            font.setWeight(QFont::Bold);
            break;
        case TextFont::body:
            font.setPointSizeF(size);
            break;
        case TextFont::callout:
            font.setPointSizeF(size * 0.92);
            break;
        case TextFont::caption:
            font.setPointSizeF(size * 0.8);
            break;
    }
    if (style.weight == FontWeight::semibold) {
        font.setWeight(QFont::DemiBold);
    } else if (style.weight == FontWeight::bold) {
        font.setWeight(QFont::Bold);
    }
    return font;
}

QColor colorFor(ViewColor color, const QPalette& palette) {
    QColor text = palette.color(QPalette::WindowText);
    switch (color) {
        case ViewColor::primary:
            return text;
        case ViewColor::secondary:
            text.setAlphaF(0.6F);
            return text;
        case ViewColor::tertiary:
            text.setAlphaF(0.38F);
            return text;
        case ViewColor::accent:
            return palette.color(QPalette::Highlight);
        case ViewColor::green:
            return {40, 167, 69};
        case ViewColor::orange:
            return {230, 126, 0};
        case ViewColor::white:
            return Qt::white;
        case ViewColor::textBackground:
            return palette.color(QPalette::Base);
    }
    return text;
}

}  // namespace tervala::qt
