#include "platform/x11/X11SecureInput.h"

#include <X11/Xlib.h>
namespace tervala::x11 {

bool X11SecureInput::isSecureEventInputEnabled() const {
    std::lock_guard lock(connection_->lock());
    Display* display = connection_->display();
    const int status = XGrabKeyboard(display, connection_->root(), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
    return status == AlreadyGrabbed;
}

}  // namespace tervala::x11
