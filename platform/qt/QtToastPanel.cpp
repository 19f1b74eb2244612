#include "platform/qt/QtToastPanel.h"

#include <QTimer>

#include <cmath>

#include "platform/qt/ScreenSpace.h"

namespace tervala::qt {

void QtToastPanel::make(const ToastPanelStyle& style) {
    window_ = std::make_unique<ToastWindow>(style.cornerRadius, style.fontSize);
    fade_ = std::make_unique<QVariantAnimation>();
    QObject::connect(fade_.get(), &QVariantAnimation::valueChanged, window_.get(),
                     [this](const QVariant& value) { applyAlpha(value.toDouble()); });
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
    fade_->stop();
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
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    fade_->stop();
    fade_->setStartValue(alpha_);
    fade_->setEndValue(alpha);
    fade_->setDuration(static_cast<int>(milliseconds.count()));
    fade_->start();
    // The completion comes when the time is up, also when the fade was stopped meanwhile; a
    // fade still running then ends at its value first, unless a newer one has taken over.
    const int fade = ++fades_;
    QTimer::singleShot(milliseconds, window_.get(),
                       [this, fade, alpha, completion = std::move(completion)] {
                           if (fade == fades_ && fade_->state() == QAbstractAnimation::Running) {
                               fade_->stop();
                               applyAlpha(alpha);
                           }
                           if (completion) {
                               completion();
                           }
                       });
}

void QtToastPanel::applyAlpha(double alpha) {
    alpha_ = alpha;
    window_->setWindowOpacity(alpha);
}

}  // namespace tervala::qt
