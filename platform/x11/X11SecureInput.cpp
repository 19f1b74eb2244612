#include "platform/x11/X11SecureInput.h"

#include <X11/Xlib.h>
namespace tervala::x11 {

bool X11SecureInput::isSecureEventInputEnabled() const {
    if (ownGrabActive_ && ownGrabActive_()) {
        return false;
    }
    std::lock_guard lock(connection_->lock());
    Display* display = connection_->display();
    // Grabbing on the window that has the focus moves the focus nowhere, so the application
    // in front is not told it lost it; elsewhere the grab would, and a toolkit then briefly
    // reports no focused field to the accessibility interface.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const Window grabWindow = focus == None || focus == PointerRoot ? connection_->root() : focus;
    int status =
        XGrabKeyboard(display, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabNotViewable) {
        status = XGrabKeyboard(display, connection_->root(), False, GrabModeAsync, GrabModeAsync,
                               CurrentTime);
    }
    if (status == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
    return status == AlreadyGrabbed;
}

}  // namespace tervala::x11
