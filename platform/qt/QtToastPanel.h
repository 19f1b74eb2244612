#pragma once

#include <memory>

#include "platform/ToastPanel.h"
#include "platform/qt/ToastFade.h"
#include "platform/qt/ToastWindow.h"

namespace tervala::qt {

// The toast's panel on a real screen, placed in the system's bottom-left-origin coordinates.
class QtToastPanel final : public ToastPanel {
public:
    void make(const ToastPanelStyle& style) override;
    void setText(const std::string& text) override;
    Size labelFittingSize() const override;
    void setContentSize(Size size) override;
    void setFrameOrigin(Point origin) override;
    void setAlphaValue(double alpha) override;
    double alphaValue() const override { return alpha_; }
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override;
    void animateAlpha(double alpha, Duration duration, std::function<void()> completion) override;

    // The window, once made.
    ToastWindow* window() const { return window_.get(); }

private:
    void applyAlpha(double alpha);

    std::unique_ptr<ToastWindow> window_;
    ToastFade fade_{[this](double alpha) { applyAlpha(alpha); }};
    // Where the panel's bottom-left corner is to be, in the system's coordinates.
    Point origin_;
    double alpha_ = 1;
};

}  // namespace tervala::qt
