#include "platform/x11/X11KeyEventPoster.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>

#include "platform/x11/KeyPlaces.h"

namespace tervala::x11 {

namespace {

struct Modifier {
    std::uint64_t flag;
    KeySym key;
    unsigned int mask;
};

// The event flags, the key that gives each, and the X11 modifier it sets.
constexpr std::array modifiers = std::to_array<Modifier>({
    {EventFlags::control, XK_Control_L, ControlMask},
    {EventFlags::option, XK_Alt_L, Mod1Mask},
    {EventFlags::shift, XK_Shift_L, ShiftMask},
    {EventFlags::command, XK_Super_L, Mod4Mask},
});

}  // namespace

std::unique_ptr<X11KeyEventPoster> X11KeyEventPoster::open(
    std::unique_ptr<X11Connection> connection) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!connection ||
        !XTestQueryExtension(connection->display(), &event, &error, &major, &minor)) {
        return nullptr;
    }
    return std::unique_ptr<X11KeyEventPoster>(new X11KeyEventPoster(std::move(connection)));
}

std::optional<KeyEvent> X11KeyEventPoster::createKeyboardEvent(std::uint16_t keyCode,
                                                               bool keyDown) {
    if (!keyPlace(keyCode)) {
        return std::nullopt;
    }
    return KeyEvent{.type = keyDown ? KeyEvent::keyDown : KeyEvent::keyUp, .keyCode = keyCode};
}

void X11KeyEventPoster::postAtSessionTap(const KeyEvent& event) {
    const std::optional<KeyPlace> place = keyPlace(event.keyCode);
    if (!place) {
        return;
    }
    std::lock_guard lock(connection_->lock());
    Display* display = connection_->display();
    const bool down = event.type == KeyEvent::keyDown;
    auto pressModifiers = [&](bool pressed) {
        for (const Modifier& modifier : modifiers) {
            if ((event.flags & modifier.flag) != 0) {
                fake(XKeysymToKeycode(display, modifier.key), pressed);
            }
        }
    };
    if (down) {
        pressModifiers(true);
    }
    fake(place->x11KeyCode, down);
    if (!down) {
        pressModifiers(false);
    }
    XFlush(display);
}

void X11KeyEventPoster::fake(unsigned int x11KeyCode, bool down) {
    if (x11KeyCode != 0) {
        XTestFakeKeyEvent(connection_->display(), x11KeyCode, down ? True : False, CurrentTime);
    }
}

std::uint64_t X11KeyEventPoster::hardwareModifierFlags() const {
    XkbStateRec state{};
    {
        std::lock_guard lock(connection_->lock());
        if (XkbGetState(connection_->display(), XkbUseCoreKbd, &state) != Success) {
            return 0;
        }
    }
    std::uint64_t flags = (state.locked_mods & LockMask) != 0 ? EventFlags::capsLock : 0;
    for (const Modifier& modifier : modifiers) {
        if ((state.base_mods & modifier.mask) != 0) {
            flags |= modifier.flag;
        }
    }
    return flags;
}

}  // namespace tervala::x11
