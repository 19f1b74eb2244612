#pragma once

#include <functional>
#include <string>

#include "support/EventLoop.h"
#include "support/Geometry.h"

namespace tervala {

// How the toast's floating panel looks when it is made.
struct ToastPanelStyle {
    Size contentSize;
    double cornerRadius = 0;
    double fontSize = 0;
};

// The toast's window: a floating, non-activating panel that lets clicks through, on every
// space, with a blurred rounded background and one centred label.
class ToastPanel {
public:
    virtual ~ToastPanel() = default;

    // Makes the window and its label; called once before any other operation.
    virtual void make(const ToastPanelStyle& style) = 0;

    virtual void setText(const std::string& text) = 0;
    // The label's size that fits its text on one line.
    virtual Size labelFittingSize() const = 0;
    virtual void setContentSize(Size size) = 0;
    virtual void setFrameOrigin(Point origin) = 0;
    virtual void setAlphaValue(double alpha) = 0;
    virtual double alphaValue() const = 0;
    // Brings the panel to the front without activating this program.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Animates the alpha to a value; completion runs on the main thread when it ends.
    virtual void animateAlpha(double alpha, Duration duration,
                              std::function<void()> completion) = 0;
};

}  // namespace tervala
