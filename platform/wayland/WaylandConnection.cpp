/*
 * Holds a libwayland display and works in two phases. Until startDispatching(), the calling thread
 * handles events itself through roundtrip(), which is how the registry fills globals_ for bind()
 * to search. Afterwards dispatch() handles them on its own thread until stopDispatching() wakes it
 * through an eventfd, and sync() waits for an answer that this thread delivers. Both sides share
 * broken_: once set it is not cleared, and it ends the loop and makes later calls of roundtrip()
 * and sync() fail.
 */
#include "platform/wayland/WaylandConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>

namespace tervala::wayland {

namespace {

void announced(void* data, wl_registry* /*registry*/, std::uint32_t name, const char* interface,
               std::uint32_t version) {
    static_cast<std::vector<WaylandConnection::Global>*>(data)->push_back(
        {.name = name, .interface = interface, .version = version});
}

void removed(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    std::erase_if(*static_cast<std::vector<WaylandConnection::Global>*>(data),
                  [name](const WaylandConnection::Global& global) { return global.name == name; });
}

constexpr wl_registry_listener registryListener{.global = announced, .global_remove = removed};

// Shared by sync() and callbackDone() across two threads. The flag, guarded by the lock, lets the
// waiter tell a real answer from a spurious wake-up and catch one that came before the wait.
struct Done {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
};

void callbackDone(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
    auto* done = static_cast<Done*>(data);
    wl_callback_destroy(callback);
    std::lock_guard lock(done->lock);
    done->done = true;
    done->changed.notify_all();
}

constexpr wl_callback_listener callbackListener{.done = callbackDone};

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    connection->registry_ = wl_display_get_registry(display);
    // The globals arrive as events, so the listener is set first and the roundtrip below waits for
    // them; without it bind() would search an empty list.
    wl_registry_add_listener(connection->registry_, &registryListener, &connection->globals_);
    if (!connection->roundtrip()) {
        return nullptr;
    }
    return connection;
}

WaylandConnection::~WaylandConnection() {
    // The thread uses both the display and wakeFd_, so it must be joined before either is closed.
    stopDispatching();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t highestVersion) const {
    const auto found =
        std::ranges::find(globals_, std::string_view(interface.name), &Global::interface);
    if (found == globals_.end()) {
        return nullptr;
    }
    // An offer of version 7 with highestVersion 1 binds min(7, 1) = 1. Asking for more than is
    // offered is a protocol error, which ends the connection.
    return wl_registry_bind(registry_, found->name, &interface,
                            std::min(found->version, highestVersion));
}

bool WaylandConnection::roundtrip() {
    if (wl_display_roundtrip(display_) < 0) {
        broken_ = true;
    }
    return !broken_;
}

void WaylandConnection::startDispatching() {
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { dispatch(); });
}

void WaylandConnection::stopDispatching() {
    // The thread is not joinable when it never started or was already stopped, so a second call
    // does nothing. An eventfd takes eight-byte values, hence the 64-bit one.
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
}

void WaylandConnection::flush() {
    // EAGAIN means the socket is full for now: the rest stays queued for a later flush and the
    // connection is still good.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        broken_ = true;
    }
}

// Needs dispatch() running on another thread, since that is what calls callbackDone(); called from
// the dispatching thread itself, it would block the answer it waits for until the deadline.
bool WaylandConnection::sync(std::chrono::milliseconds deadline) {
    if (broken_) {
        return false;
    }
    // Owned by the callback as long as it may still run: a late answer lands in it.
    auto* done = new Done();
    wl_callback_add_listener(wl_display_sync(display_), &callbackListener, done);
    flush();
    std::unique_lock lock(done->lock);
    const bool answered = done->changed.wait_for(lock, deadline, [done] { return done->done; });
    lock.unlock();
    if (answered) {
        delete done;
    }
    return answered;
}

void WaylandConnection::dispatch() {
    const int fd = wl_display_get_fd(display_);
    while (!broken_) {
        // Preparing a read is refused while events are still queued, so those are handled first.
        // Going into poll() with them unhandled would leave them until the compositor sent
        // something more.
        while (wl_display_prepare_read(display_) != 0) {
            wl_display_dispatch_pending(display_);
        }
        flush();
        pollfd waits[2] = {{.fd = fd, .events = POLLIN}, {.fd = wakeFd_, .events = POLLIN}};
        // An interrupted poll() leaves both revents at zero, so this pass cancels its read and the
        // loop starts over.
        if (poll(waits, 2, -1) < 0 && errno != EINTR) {
            broken_ = true;
        }
        if ((waits[1].revents & POLLIN) != 0 || broken_) {
            // Every prepared read must end in a read or a cancel, or another thread reading the
            // same display would wait for this one.
            wl_display_cancel_read(display_);
            return;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display_) < 0) {
                broken_ = true;
            }
        } else {
            wl_display_cancel_read(display_);
        }
        if ((waits[0].revents & (POLLERR | POLLHUP)) != 0 ||
            wl_display_dispatch_pending(display_) < 0) {
            broken_ = true;
        }
    }
}

}  // namespace tervala::wayland
