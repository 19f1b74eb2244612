/*
 * Turns key events into requests on a zwp_virtual_keyboard_v1. open() binds the manager and the
 * seat, makes the keyboard and uploads a keymap before any key, since the compositor reads the key
 * codes through it. postAtSessionTap() then wraps a key in its modifiers, sending each modifier
 * both as a key and as a bit of a mask taken from the same XkbKeymap. modifiers_ carries that mask
 * from a key-down to its key-up and decides when a changed keymap may be sent.
 */
#include "platform/wayland/VirtualKeyboardPoster.h"

#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>

#include <chrono>

#include "platform/linux/KeyPlaces.h"
#include "platform/wayland/ModifierKeys.h"

namespace tervala::wayland {

namespace {

constexpr std::uint32_t keymapFormatXkbV1 = 1;

// The clock is cut to 32 bits, so it wraps to zero every 2^32 ms, about 49.7 days. It orders keys
// against each other and is no time of day.
std::uint32_t milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

std::unique_ptr<VirtualKeyboardPoster> VirtualKeyboardPoster::open(
    std::unique_ptr<WaylandConnection> connection, const XkbKeymap& keymap) {
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<VirtualKeyboardPoster> poster(
        new VirtualKeyboardPoster(std::move(connection), keymap));
    poster->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        poster->connection_->bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    poster->seat_ = static_cast<wl_seat*>(poster->connection_->bind(wl_seat_interface, 1));
    if (poster->manager_ == nullptr || poster->seat_ == nullptr) {
        return nullptr;
    }
    poster->keyboard_ =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(poster->manager_, poster->seat_);
    // A compositor that refuses the keyboard ends the connection with an error.
    if (!poster->uploadKeymap() || !poster->connection_->roundtrip()) {
        return nullptr;
    }
    return poster;
}

// Also runs on the half-made poster that open() drops, hence the null checks. The proxies must go
// before connection_, which owns the display they belong to, and the last flush sends the
// keyboard's destroy request while the connection still stands.
VirtualKeyboardPoster::~VirtualKeyboardPoster() {
    if (keyboard_ != nullptr) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    }
    if (manager_ != nullptr) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    connection_->flush();
}

bool VirtualKeyboardPoster::uploadKeymap() {
    // The revision is read before the text: if replace() runs between the two, the newer text goes
    // out under the older number and a later key-down uploads once more. The other order would
    // miss that change.
    uploaded_ = keymap_.revision();
    const std::string text = keymap_.text();
    if (text.empty()) {
        return false;
    }
    const int fd = memfd_create("tervala-keymap", MFD_CLOEXEC);
    // The size counts the text's terminating zero, which the compositor expects.
    const std::size_t size = text.size() + 1;
    const bool written = fd >= 0 && write(fd, text.c_str(), size) == static_cast<ssize_t>(size);
    if (written) {
        zwp_virtual_keyboard_v1_keymap(keyboard_, keymapFormatXkbV1, fd,
                                       static_cast<std::uint32_t>(size));
    }
    // libwayland duplicates the descriptor when the request is queued, so this one can be closed
    // before any flush.
    if (fd >= 0) {
        close(fd);
    }
    return written;
}

// Sends nothing. A code without an evdev place is refused here, where the caller can tell, while
// postAtSessionTap() drops it silently.
std::optional<KeyEvent> VirtualKeyboardPoster::createKeyboardEvent(std::uint16_t keyCode,
                                                                   bool keyDown) {
    if (!linuxdesktop::evdevCode(keyCode)) {
        return std::nullopt;
    }
    return KeyEvent{.type = keyDown ? KeyEvent::keyDown : KeyEvent::keyUp, .keyCode = keyCode};
}

// A key-up must carry the same flags as its key-down: a flag missing from it leaves that
// modifier's bit in modifiers_, and while that is not zero a changed keymap is not uploaded.
void VirtualKeyboardPoster::postAtSessionTap(const KeyEvent& event) {
    const std::optional<std::uint16_t> evdev = linuxdesktop::evdevCode(event.keyCode);
    if (!evdev) {
        return;
    }
    const bool down = event.type == KeyEvent::keyDown;
    // Only between keys: a modifier held now is held in the old keymap's masks.
    if (down && modifiers_ == 0 && keymap_.revision() != uploaded_) {
        uploadKeymap();
    }
    auto pressModifiers = [&](bool pressed) {
        for (const ModifierKey& modifier : modifierKeys) {
            if ((event.flags & modifier.flag) != 0) {
                key(modifier.evdevCode, pressed);
                // With masks 1 for Shift and 4 for Control, pressing both takes modifiers_ from 0
                // through 1 or 4 to 5, and letting Shift go leaves 4.
                const std::uint32_t mask = keymap_.modifierMask(modifier.xkbName);
                modifiers_ = pressed ? modifiers_ | mask : modifiers_ & ~mask;
                zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, 0, 0);
            }
        }
    };
    if (down) {
        pressModifiers(true);
    }
    key(*evdev, down);
    if (!down) {
        pressModifiers(false);
    }
    connection_->flush();
}

void VirtualKeyboardPoster::key(std::uint32_t evdevCode, bool down) {
    zwp_virtual_keyboard_v1_key(
        keyboard_, milliseconds(), evdevCode,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

}  // namespace tervala::wayland
