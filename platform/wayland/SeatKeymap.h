#pragma once

#include <memory>

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/XkbKeymap.h"

struct wl_keyboard;
struct wl_seat;

namespace tervala::wayland {

// The compositor's own keymap, as it hands it to the program's keyboard on the seat, kept in an
// XkbKeymap while the program runs: the first at start, and every later one (a layout changed
// in the desktop's settings) as it comes.
class SeatKeymap {
public:
    // Absent where the compositor has no seat with a keyboard, or gave no keymap that types.
    static std::unique_ptr<SeatKeymap> open(std::unique_ptr<WaylandConnection> connection,
                                            XkbKeymap& keymap);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // Events of the compositor, on the connection's thread.
    void capabilities(std::uint32_t capabilities);
    void keymapGiven(std::uint32_t format, int fd, std::uint32_t size);

private:
    SeatKeymap(std::unique_ptr<WaylandConnection> connection, XkbKeymap& keymap)
        : connection_(std::move(connection)), keymap_(keymap) {}

    std::unique_ptr<WaylandConnection> connection_;
    XkbKeymap& keymap_;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    bool hasKeyboard_ = false;
    bool taken_ = false;
};

}  // namespace tervala::wayland
