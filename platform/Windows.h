#pragma once

#include <functional>
#include <string>

#include "platform/TextView.h"
#include "platform/ViewNode.h"

namespace tervala {

struct WindowStyle {
    bool titled = true;
    bool closable = true;
    bool miniaturizable = true;
    bool resizable = false;
    bool operator==(const WindowStyle&) const = default;
};

// One window of the program. It takes the size its content asks for: the width of the root's
// frame and the height of what it holds.
class Window {
public:
    virtual ~Window() = default;

    // Shows this tree from now on, in place of the one before.
    virtual void setContent(ViewNode content) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setStyle(WindowStyle style) = 0;
    // Called when the user closes the window; the window itself stays to be shown again.
    virtual void setWillClose(std::function<void()> willClose) = 0;

    virtual void center() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderFrontRegardless() = 0;
    virtual bool isVisible() const = 0;

    // The view that has the keyboard focus, if any.
    virtual Responder* firstResponder() = 0;
};

// The program's own windows.
class Windows {
public:
    virtual ~Windows() = default;

    // A new hidden window that lives as long as the program.
    virtual Window& makeWindow() = 0;
    // The window that receives the keyboard, if one of ours has it.
    virtual Window* keyWindow() = 0;
};

}  // namespace tervala
