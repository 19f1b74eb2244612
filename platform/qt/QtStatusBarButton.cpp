#include "platform/qt/QtStatusBarButton.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "platform/qt/QtImage.h"

namespace tervala::qt {

namespace {

QColor textColor(const AttributedString& title, const QColor& ink) {
    if (title.foregroundColor && title.foregroundColor->named == Color::Named::systemOrange) {
        return {255, 149, 0};
    }
    return ink;
}

// The title in the lower right quarter of the icon, large enough to read at tray sizes.
void drawBadge(QPixmap& pixmap, const AttributedString& title, const QColor& ink) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, pixmap.height() * 11 / 20));
    font.setBold(title.font && title.font->weight == Font::Weight::bold);
    painter.setFont(font);
    painter.setPen(textColor(title, ink));
    const QRect corner(pixmap.width() / 2 - 2, pixmap.height() / 2 - 2, pixmap.width() / 2 + 2,
                       pixmap.height() / 2 + 2);
    painter.drawText(corner, Qt::AlignRight | Qt::AlignBottom, QString::fromStdString(title.text));
}

}  // namespace

// The look is set again at every press (the icon dims while busy); only a change is redrawn and
// sent to the tray.
void QtStatusBarButton::setImage(std::shared_ptr<const Image> image) {
    if (image != image_) {
        image_ = std::move(image);
        notify();
    }
}

void QtStatusBarButton::setAttributedTitle(const AttributedString& title) {
    if (!(title == title_)) {
        title_ = title;
        notify();
    }
}

void QtStatusBarButton::setToolTip(const std::string& toolTip) {
    if (toolTip != toolTip_) {
        toolTip_ = toolTip;
        notify();
    }
}

QIcon QtStatusBarButton::icon() const {
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    const auto* image = dynamic_cast<const QtImage*>(image_.get());
    if (!image || position_ == ImagePosition::noImage) {
        return {};
    }
    QIcon mark = image->icon(ink);
    if (title_.text.empty()) {
        return mark;
    }
    QIcon badged;
    for (const QSize& size : mark.availableSizes()) {
        QPixmap pixmap = mark.pixmap(size);
        drawBadge(pixmap, title_, ink);
        badged.addPixmap(pixmap);
    }
    return badged;
}

void QtStatusBarButton::notify() const {
    if (changed) {
        changed();
    }
}

}  // namespace tervala::qt
