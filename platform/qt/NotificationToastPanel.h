#pragma once

#include <cstdint>
#include <memory>

#include "platform/ToastPanel.h"
#include "platform/qt/ToastWindow.h"

namespace tervala::qt {

// The toast as a desktop notification (org.freedesktop.Notifications), where no surface can
// stand over the field without taking its focus (GNOME on Wayland). The notification server
// decides where and how it shows: the toast's text is its summary, shown at once and closed when
// the toast goes, and a fade only ends at its value. The sizes are those the toast's window
// would have, which is never shown. Nothing waits for the server.
class NotificationToastPanel final : public ToastPanel {
public:
    // Whether a notification server is on the session bus or can be started there.
    static bool available();

    void make(const ToastPanelStyle& style) override;
    void setText(const std::string& text) override;
    Size labelFittingSize() const override;
    void setContentSize(Size size) override;
    void setFrameOrigin(Point /*origin*/) override {}
    void setAlphaValue(double alpha) override { alpha_ = alpha; }
    double alphaValue() const override { return alpha_; }
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return notification_->wanted; }
    void animateAlpha(double alpha, Duration duration, std::function<void()> completion) override;

private:
    std::unique_ptr<ToastWindow> window_;
    std::string text_;
    double alpha_ = 1;
    // The server's number for the notification, 0 before it answered, and whether the toast
    // still stands; shared with the answer, which may come after the toast went.
    struct Notification {
        std::uint32_t id = 0;
        bool wanted = false;
    };
    std::shared_ptr<Notification> notification_ = std::make_shared<Notification>();
};

}  // namespace tervala::qt
