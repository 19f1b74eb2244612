#include "platform/qt/QtToastPanel.h"

#include <cmath>

#include "platform/qt/ScreenSpace.h"

namespace tervala::qt {

void QtToastPanel::make(const ToastPanelStyle& style) {
    window_ = std::make_unique<ToastWindow>(style.cornerRadius, style.fontSize);
    setContentSize(style.contentSize);
}

void QtToastPanel::setText(const std::string& text) {
    window_->setText(QString::fromStdString(text));
}

Size QtToastPanel::labelFittingSize() const {
    const QSizeF size = window_->textSize();
    return {std::ceil(size.width()), std::ceil(size.height())};
}

void QtToastPanel::setContentSize(Size size) {
    window_->resize(static_cast<int>(std::lround(size.width)),
                    static_cast<int>(std::lround(size.height)));
    // The bottom-left corner stays where it was, as on a y-up screen.
    setFrameOrigin(origin_);
}

void QtToastPanel::setFrameOrigin(Point origin) {
    origin_ = origin;
    const QRectF frame =
        ScreenSpace::current().toQt({origin.x, origin.y, static_cast<double>(window_->width()),
                                     static_cast<double>(window_->height())});
    window_->move(frame.topLeft().toPoint());
}

void QtToastPanel::setAlphaValue(double alpha) {
    // Setting the alpha directly stops a running fade where it is.
    fade_.stop();
    applyAlpha(alpha);
}

void QtToastPanel::orderFrontRegardless() {
    window_->show();
    window_->raise();
}

void QtToastPanel::orderOut() {
    window_->hide();
}

bool QtToastPanel::isVisible() const {
    return window_ && window_->isVisible();
}

void QtToastPanel::animateAlpha(double alpha, Duration duration, std::function<void()> completion) {
    fade_.animate(alpha_, alpha, duration, std::move(completion));
}

void QtToastPanel::applyAlpha(double alpha) {
    alpha_ = alpha;
    window_->setWindowOpacity(alpha);
}

}  // namespace tervala::qt
