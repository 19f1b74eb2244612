#include "platform/x11/X11HotKeys.h"

#include <X11/XKBlib.h>
// Xlib's Status macro would hide the port's own Status.
#undef Status

#include <array>

#include "platform/x11/KeyPlaces.h"

namespace tervala::x11 {

namespace {

// Caps Lock and Num Lock (Mod2 on every common keymap) in all four states.
constexpr std::array<unsigned int, 4> lockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int shortcutModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

X11HotKeys::X11HotKeys(EventLoop& loop, std::unique_ptr<X11Connection> connection)
    : loop_(loop), connection_(std::move(connection)) {
    {
        std::lock_guard lock(connection_->lock());
        XkbSetDetectableAutoRepeat(connection_->display(), True, nullptr);
        XSelectInput(connection_->display(), connection_->root(), KeyPressMask | KeyReleaseMask);
        XFlush(connection_->display());
    }
    reader_ =
        std::make_unique<X11EventReader>(*connection_, [this](XEvent& event) { handle(event); });
}

X11HotKeys::~X11HotKeys() {
    reader_.reset();
    std::lock_guard lock(connection_->lock());
    for (const auto& [ref, each] : grabs_) {
        ungrab(each);
    }
    XFlush(connection_->display());
}

void X11HotKeys::installEventHandler(Handler handler) {
    handler_ = std::move(handler);
}

HotKeys::Registration X11HotKeys::registerEventHotKey(std::uint32_t keyCode,
                                                      std::uint32_t modifiers, EventHotKeyID id) {
    Grab wanted{.keyCode = keyCode, .mask = x11Modifiers(modifiers), .id = id};
    Status status = 0;
    {
        std::lock_guard lock(connection_->lock());
        status = grab(wanted);
    }
    reader_->wake();
    if (status != 0) {
        return {status, std::nullopt};
    }
    const std::uint64_t ref = nextRef_++;
    grabs_.emplace(ref, wanted);
    return {0, EventHotKeyRef{ref}};
}

HotKeys::Status X11HotKeys::unregisterEventHotKey(EventHotKeyRef ref) {
    const auto found = grabs_.find(static_cast<std::uint64_t>(ref));
    if (found == grabs_.end()) {
        return noSuchKey;
    }
    {
        std::lock_guard lock(connection_->lock());
        ungrab(found->second);
        XFlush(connection_->display());
    }
    grabs_.erase(found);
    return 0;
}

HotKeys::Status X11HotKeys::grab(Grab& grab) {
    const std::optional<KeyPlace> place = keyPlace(static_cast<std::uint16_t>(grab.keyCode));
    if (!place) {
        return noSuchKey;
    }
    Display* display = connection_->display();
    grab.x11KeyCode = place->x11KeyCode;
    const int error = connection_->trapped([&] {
        for (unsigned int locks : lockVariants) {
            XGrabKey(display, static_cast<int>(grab.x11KeyCode), grab.mask | locks,
                     connection_->root(), False, GrabModeAsync, GrabModeAsync);
        }
    });
    if (error == 0) {
        return 0;
    }
    // Some variants may have been taken before the refusal: none is kept.
    ungrab(grab);
    return error == BadAccess ? eventHotKeyExistsErr : noSuchKey;
}

void X11HotKeys::ungrab(const Grab& grab) {
    connection_->trapped([&] {
        for (unsigned int locks : lockVariants) {
            XUngrabKey(connection_->display(), static_cast<int>(grab.x11KeyCode), grab.mask | locks,
                       connection_->root());
        }
    });
}

void X11HotKeys::pressed(unsigned int x11KeyCode, unsigned int state) {
    for (const auto& [ref, each] : grabs_) {
        if (each.x11KeyCode == x11KeyCode && each.mask == (state & shortcutModifiers)) {
            if (handler_) {
                handler_(each.id);
            }
            return;
        }
    }
}

void X11HotKeys::handle(XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) {
        return;
    }
    const unsigned int code = event.xkey.keycode;
    const unsigned int state = event.xkey.state;
    const bool down = event.type == KeyPress;
    loop_.post([this, alive = liveness_.watch(), code, state, down] {
        if (alive.get() == nullptr) {
            return;
        }
        if (down) {
            held_.emplace(code, state);
            return;
        }
        const auto found = held_.find(code);
        if (found != held_.end()) {
            const unsigned int pressState = found->second;
            held_.erase(found);
            pressed(code, pressState);
        }
    });
}

}  // namespace tervala::x11
