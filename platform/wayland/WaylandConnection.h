#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;

namespace tervala::wayland {

// One connection to the compositor, with the globals it offers. Once dispatching starts, the
// events of every object made on it are handled on a thread of its own, so that the clipboard
// is served while the main thread waits; requests may be sent from any thread.
class WaylandConnection {
public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    // Absent where no compositor answers at WAYLAND_DISPLAY.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    const std::vector<Global>& globals() const { return globals_; }
    // Binds the first global of the interface at the lower of its version and ours; null when
    // the compositor does not offer it.
    void* bind(const wl_interface& interface, std::uint32_t highestVersion) const;

    // Runs the compositor's answers to the requests made so far, before dispatching starts.
    bool roundtrip();
    void startDispatching();
    // Ends the thread, so that the objects made on the connection may be destroyed.
    void stopDispatching();
    // Sends what is queued.
    void flush();
    // Waits until the compositor has handled every request sent before, at most deadline.
    bool sync(std::chrono::milliseconds deadline);
    // Whether the compositor closed the connection or broke it.
    bool broken() const { return broken_; }

private:
    explicit WaylandConnection(wl_display* display) : display_(display) {}
    void dispatch();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    // Wakes the dispatching thread to end.
    int wakeFd_ = -1;
    std::atomic<bool> broken_ = false;
    std::thread thread_;
};

}  // namespace tervala::wayland
