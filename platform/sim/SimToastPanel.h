#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ToastPanel.h"

namespace tervala::sim {

// The toast's panel on the simulated screen. Every change is recorded with its time, so a test
// can tell what the user saw and when.
class SimToastPanel final : public ToastPanel {
public:
    enum class Change { made, text, frame, alpha, fade, orderFront, orderOut };
    struct Event {
        Duration time;
        Change change;
        std::string text;
        Rect frame;
        double alpha = 0;
    };

    // Glyph widths of the label's font in the sim: narrow for ASCII, wide for everything else.
    static constexpr double narrowWidth = 7;
    static constexpr double wideWidth = 13;
    static constexpr double labelHeight = 16;

    explicit SimToastPanel(EventLoop& loop) : loop_(loop) {}

    void make(const ToastPanelStyle& style) override;
    void setText(const std::string& text) override;
    Size labelFittingSize() const override;
    void setContentSize(Size size) override;
    void setFrameOrigin(Point origin) override;
    void setAlphaValue(double alpha) override;
    double alphaValue() const override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override { return visible_; }
    void animateAlpha(double alpha, Duration duration, std::function<void()> completion) override;

    const std::string& text() const { return text_; }
    const Rect& frame() const { return frame_; }
    std::optional<ToastPanelStyle> style;
    std::vector<Event> events;

private:
    struct Fade {
        Duration start;
        Duration duration;
        double from;
        double to;
    };

    void record(Change change);

    EventLoop& loop_;
    std::string text_;
    Rect frame_;
    double alpha_ = 1;
    bool visible_ = false;
    std::optional<Fade> fade_;
};

}  // namespace tervala::sim
