#pragma once

#include "platform/ToastPanel.h"

namespace tervala::wayland {

// Where the compositor gives no surface that stays out of the focus: the toast keeps its state
// and is never shown, since an ordinary window would take the focus from the field.
class MissingToastPanel final : public ToastPanel {
public:
    void make(const ToastPanelStyle& style) override { size_ = style.contentSize; }
    void setText(const std::string& /*text*/) override {}
    Size labelFittingSize() const override { return size_; }
    void setContentSize(Size size) override { size_ = size; }
    void setFrameOrigin(Point /*origin*/) override {}
    void setAlphaValue(double alpha) override { alpha_ = alpha; }
    double alphaValue() const override { return alpha_; }
    void orderFrontRegardless() override {}
    void orderOut() override {}
    bool isVisible() const override { return false; }
    void animateAlpha(double alpha, Duration /*duration*/,
                      std::function<void()> completion) override {
        alpha_ = alpha;
        if (completion) {
            completion();
        }
    }

private:
    Size size_;
    double alpha_ = 1;
};

}  // namespace tervala::wayland
