#include "Tervala/desktop/Toast.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tervala {

namespace {

constexpr double horizontalPadding = 28;
constexpr double verticalPadding = 16;
constexpr double anchorGap = 8;
constexpr double screenMargin = 8;
constexpr std::chrono::milliseconds fadeDuration{250};
constexpr ToastPanelStyle panelStyle{{200, 34}, 10, 13};

}  // namespace

Toast::Toast(ToastPanel& panel, Screens& screens, EventLoop& loop)
    : panel_(panel), screens_(screens), loop_(loop) {}

Toast::~Toast() {
    cancelHideWork();
}

void Toast::cancelHideWork() {
    if (hideWork_) {
        hideWork_->cancel();
        hideWork_.reset();
    }
}

void Toast::makePanel() {
    panel_.make(panelStyle);
    panelMade_ = true;
}

void Toast::present(const std::string& message, std::optional<Rect> near) {
    cancelHideWork();
    if (!panelMade_) {
        makePanel();
    }
    panel_.setText(message);
    const Size label = panel_.labelFittingSize();
    const Size size{label.width + horizontalPadding, label.height + verticalPadding};
    panel_.setContentSize(size);
    panel_.setFrameOrigin(origin(size, near));
    panel_.setAlphaValue(1);
    panel_.orderFrontRegardless();
    ++presentations_;
}

void Toast::show(const std::string& message, std::optional<Rect> near, double duration) {
    present(message, near);
    const auto delay = std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(std::max(duration, 0.0)));
    hideWork_ = loop_.postAfter(delay, [alive = liveness_.watch()] {
        if (Toast* self = alive.get()) {
            self->fadeOut();
        }
    });
}

void Toast::fadeOut() {
    if (!panelMade_ || !panel_.isVisible()) {
        return;
    }
    const std::uint64_t fadingPresentation = presentations_;
    panel_.animateAlpha(0, fadeDuration, [alive = liveness_.watch(), fadingPresentation] {
        Toast* self = alive.get();
        if (self == nullptr) {
            return;
        }
        Toast& toast = *self;
        // Any message shown since the fade began owns the panel, timed or not.
        if (toast.presentations_ == fadingPresentation || toast.panel_.alphaValue() == 0) {
            toast.panel_.orderOut();
        }
    });
    // Called off as well as cleared, so a stale timer cannot fade a later untimed message.
    cancelHideWork();
}

Point Toast::origin(Size size, std::optional<Rect> near) const {
    const Point mouse = screens_.mouseLocation();
    const Rect anchor = near.value_or(Rect{mouse.x, mouse.y, 0, 0});
    const Point centre = anchor.centre();

    std::vector<Screen> screens = screens_.screens();
    auto holding = std::find_if(screens.begin(), screens.end(),
                                [&](const Screen& s) { return s.frame.contains(centre); });
    std::optional<Screen> screen =
        holding != screens.end() ? std::optional(*holding) : screens_.mainScreen();
    if (!screen && !screens.empty()) {
        screen = screens.front();
    }

    double x = anchor.x;
    double y = anchor.y - size.height - anchorGap;
    // Without any screen there are no edges to keep to: the anchor itself is the place.
    if (!screen) {
        return {x, y};
    }
    const Rect& visible = screen->visibleFrame;
    if (visible.y > y) {
        y = anchor.maxY() + anchorGap;
    }
    x = std::max(x, visible.x + screenMargin);
    y = std::max(y, visible.y + screenMargin);
    // Upper margins last, so they win when the panel is larger than the visible area.
    x = std::min(x, visible.maxX() - size.width - screenMargin);
    y = std::min(y, visible.maxY() - size.height - screenMargin);
    return {x, y};
}

}  // namespace tervala
