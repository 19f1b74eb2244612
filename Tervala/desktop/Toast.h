#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Screens.h"
#include "platform/ToastPanel.h"
#include "support/EventLoop.h"
#include "support/Geometry.h"
#include "support/Liveness.h"

namespace tervala {

// The one small floating message near the caret: progress while a run works, a short message
// when it ends. A newer message always replaces the one on screen.
class Toast {
public:
    Toast(ToastPanel& panel, Screens& screens, EventLoop& loop);
    Toast(const Toast&) = delete;
    Toast& operator=(const Toast&) = delete;
    ~Toast();

    // Shows message now and fades it out after duration seconds, unless a newer one comes.
    void show(const std::string& message, std::optional<Rect> near, double duration);
    // Shows message with no timer; it stays until hidden or replaced.
    void present(const std::string& message, std::optional<Rect> near);
    void fadeOut();

    // The pending timed hide, present while a timed message waits to fade itself out.
    const std::optional<TimerHandle>& hideWork() const { return hideWork_; }

private:
    void makePanel();
    void cancelHideWork();
    Point origin(Size size, std::optional<Rect> near) const;

    ToastPanel& panel_;
    Screens& screens_;
    EventLoop& loop_;
    bool panelMade_ = false;  // on the first message, then kept
    std::optional<TimerHandle> hideWork_;
    // Counts messages put on screen, so the end of a fade knows whether a newer one came.
    std::uint64_t presentations_ = 0;
    // Lets queued work and fade completions tell that this toast is gone.
    Liveness<Toast> liveness_{*this};
};

}  // namespace tervala
