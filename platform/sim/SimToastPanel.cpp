/*
 * Holds a panel's state in memory and, at each change, appends the text, frame and alpha to events
 * with the loop's time. A fade is not stepped: alphaValue works out the value from the clock when
 * asked, and one task posted to the loop settles the end value.
 */
#include "platform/sim/SimToastPanel.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "support/Utf16.h"

namespace tervala::sim {

void SimToastPanel::make(const ToastPanelStyle& panelStyle) {
    style = panelStyle;
    frame_ = {0, 0, panelStyle.contentSize.width, panelStyle.contentSize.height};
    record(Change::made);
}

void SimToastPanel::setText(const std::string& text) {
    text_ = text;
    record(Change::text);
}

Size SimToastPanel::labelFittingSize() const {
    double width = 0;
    for (char16_t unit : utf16(text_)) {
        // The second half of a surrogate pair adds no width of its own.
        if (U16_IS_TRAIL(unit)) {
            continue;
        }
        // "Hi" and one Hangul syllable make 7 + 7 + 13 = 27.
        width += unit < 0x80 ? narrowWidth : wideWidth;
    }
    return {width, labelHeight};
}

void SimToastPanel::setContentSize(Size size) {
    frame_.width = size.width;
    frame_.height = size.height;
    record(Change::frame);
}

void SimToastPanel::setFrameOrigin(Point origin) {
    frame_.x = origin.x;
    frame_.y = origin.y;
    record(Change::frame);
}

void SimToastPanel::setAlphaValue(double alpha) {
    // Setting the alpha directly stops a running fade where it is.
    fade_.reset();
    alpha_ = alpha;
    record(Change::alpha);
}

double SimToastPanel::alphaValue() const {
    if (!fade_ || fade_->duration <= Duration::zero()) {
        return alpha_;
    }
    const double progress = static_cast<double>((loop_.now() - fade_->start).count()) /
                            static_cast<double>(fade_->duration.count());
    // A fade from 1 to 0 over 200 ms gives 0.75 after 50 ms. The cap holds the end value until the
    // posted task has run.
    return fade_->from + (fade_->to - fade_->from) * std::min(progress, 1.0);
}

void SimToastPanel::orderFrontRegardless() {
    visible_ = true;
    record(Change::orderFront);
}

void SimToastPanel::orderOut() {
    visible_ = false;
    record(Change::orderOut);
}

void SimToastPanel::animateAlpha(double alpha, Duration duration,
                                 std::function<void()> completion) {
    // alphaValue still reads the old fade here, so a fade begun midway starts from the alpha now
    // showing.
    fade_ = Fade{loop_.now(), duration, alphaValue(), alpha};
    const Duration start = fade_->start;
    record(Change::fade);
    loop_.postAfter(duration, [this, start, completion = std::move(completion)] {
        // The alpha is left alone if the fade was stopped or one with another start took its
        // place; the completion runs either way.
        if (fade_ && fade_->start == start) {
            alpha_ = fade_->to;
            fade_.reset();
            record(Change::alpha);
        }
        if (completion) {
            completion();
        }
    });
}

void SimToastPanel::record(Change change) {
    events.push_back({loop_.now(), change, text_, frame_, alphaValue()});
}

}  // namespace tervala::sim
