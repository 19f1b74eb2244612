#pragma once

#include <cstdint>
#include <memory>

#include "platform/KeyEventPoster.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/XkbKeymap.h"

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace tervala::wayland {

// Synthetic keys through the virtual-keyboard protocol (wlroots), typed with the program's own
// keymap, which the compositor hands to the focused client with the keys; uploaded again before
// the next key when the compositor's keymap changed (a layout switch), so that copy and paste
// keep their places. A key-down presses the
// event's modifiers first and its key-up lets them go. No Wayland client can see the keys the
// user holds, so none are reported held.
class VirtualKeyboardPoster final : public KeyEventPoster {
public:
    // Absent when the compositor offers no virtual keyboards or no seat.
    static std::unique_ptr<VirtualKeyboardPoster> open(
        std::unique_ptr<WaylandConnection> connection, const XkbKeymap& keymap);
    ~VirtualKeyboardPoster() override;
    VirtualKeyboardPoster(const VirtualKeyboardPoster&) = delete;
    VirtualKeyboardPoster& operator=(const VirtualKeyboardPoster&) = delete;

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void postAtSessionTap(const KeyEvent& event) override;
    std::uint64_t hardwareModifierFlags() const override { return 0; }

private:
    VirtualKeyboardPoster(std::unique_ptr<WaylandConnection> connection, const XkbKeymap& keymap)
        : connection_(std::move(connection)), keymap_(keymap) {}
    bool uploadKeymap();
    void key(std::uint32_t evdevCode, bool down);

    std::unique_ptr<WaylandConnection> connection_;
    const XkbKeymap& keymap_;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    // The modifiers the program's keyboard holds down now.
    std::uint32_t modifiers_ = 0;
    // The keymap's revision the compositor has.
    std::uint64_t uploaded_ = 0;
};

}  // namespace tervala::wayland
