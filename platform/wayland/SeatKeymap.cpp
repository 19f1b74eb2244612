#include "platform/wayland/SeatKeymap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <string>

#include "support/Logger.h"

namespace tervala::wayland {

namespace {

// The largest keymap taken: real ones are some tens of kilobytes.
constexpr std::uint32_t largestKeymap = 1024 * 1024;

SeatKeymap& self(void* data) {
    return *static_cast<SeatKeymap*>(data);
}

void seatCapabilities(void* data, wl_seat* /*seat*/, std::uint32_t capabilities) {
    self(data).capabilities(capabilities);
}

void seatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

constexpr wl_seat_listener seatListener{.capabilities = seatCapabilities, .name = seatName};

void keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, int fd,
            std::uint32_t size) {
    self(data).keymapGiven(format, fd, size);
}

void enter(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
           wl_surface* /*surface*/, wl_array* /*keys*/) {}
void leave(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
           wl_surface* /*surface*/) {}
void key(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
         std::uint32_t /*time*/, std::uint32_t /*key*/, std::uint32_t /*state*/) {}
void modifiers(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
               std::uint32_t /*depressed*/, std::uint32_t /*latched*/, std::uint32_t /*locked*/,
               std::uint32_t /*group*/) {}
void repeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/,
                std::int32_t /*delay*/) {}

constexpr wl_keyboard_listener keyboardListener{.keymap = keymap,
                                                .enter = enter,
                                                .leave = leave,
                                                .key = key,
                                                .modifiers = modifiers,
                                                .repeat_info = repeatInfo};

}  // namespace

std::unique_ptr<SeatKeymap> SeatKeymap::open(std::unique_ptr<WaylandConnection> connection,
                                             XkbKeymap& keymap) {
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<SeatKeymap> seat(new SeatKeymap(std::move(connection), keymap));
    // Version 4 and later hand the keymap for reading only, with repeat information.
    seat->seat_ = static_cast<wl_seat*>(seat->connection_->bind(wl_seat_interface, 5));
    if (seat->seat_ == nullptr) {
        return nullptr;
    }
    wl_seat_add_listener(seat->seat_, &seatListener, seat.get());
    if (!seat->connection_->roundtrip() || !seat->hasKeyboard_) {
        return nullptr;
    }
    seat->keyboard_ = wl_seat_get_keyboard(seat->seat_);
    wl_keyboard_add_listener(seat->keyboard_, &keyboardListener, seat.get());
    if (!seat->connection_->roundtrip() || !seat->taken_) {
        return nullptr;
    }
    seat->connection_->startDispatching();
    return seat;
}

SeatKeymap::~SeatKeymap() {
    connection_->stopDispatching();
    if (keyboard_ != nullptr) {
        wl_keyboard_destroy(keyboard_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    connection_->flush();
}

void SeatKeymap::capabilities(std::uint32_t capabilities) {
    hasKeyboard_ = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

void SeatKeymap::keymapGiven(std::uint32_t format, int fd, std::uint32_t size) {
    std::string text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= largestKeymap) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The size counts the text's terminating zero.
            text.assign(static_cast<const char*>(mapped), size - 1);
            munmap(mapped, size);
        }
    }
    close(fd);
    if (keymap_.replace(text.c_str())) {
        taken_ = true;
        appLog().log("wayland: keys are typed and named in the compositor's keymap (%{public}s)",
                     keymap_.layoutName());
    } else {
        appLog().log("wayland: the compositor's keymap types no letters: it is not used");
    }
}

}  // namespace tervala::wayland
