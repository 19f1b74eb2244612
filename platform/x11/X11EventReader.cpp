#include "platform/x11/X11EventReader.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <array>

namespace tervala::x11 {

namespace {

constexpr char checkEvents = 'c';
constexpr char stopReading = 's';

}  // namespace

X11EventReader::X11EventReader(X11Connection& connection, Handler handler)
    : connection_(connection), handler_(std::move(handler)) {
    if (pipe(wake_) == 0) {
        thread_ = std::thread([this] { read(); });
    }
}

X11EventReader::~X11EventReader() {
    if (thread_.joinable()) {
        signal(stopReading);
        thread_.join();
    }
    for (int end : wake_) {
        if (end >= 0) {
            close(end);
        }
    }
}

void X11EventReader::wake() {
    signal(checkEvents);
}

void X11EventReader::signal(char reason) {
    if (wake_[1] >= 0) {
        [[maybe_unused]] const auto written = write(wake_[1], &reason, 1);
    }
}

void X11EventReader::read() {
    Display* display = connection_.display();
    std::array<pollfd, 2> waits{{{ConnectionNumber(display), POLLIN, 0}, {wake_[0], POLLIN, 0}}};
    while (true) {
        if (poll(waits.data(), waits.size(), -1) < 0) {
            continue;
        }
        if ((waits[0].revents & (POLLHUP | POLLERR)) != 0) {
            return;  // the X server went away
        }
        if ((waits[1].revents & POLLIN) != 0) {
            char reason = 0;
            if (::read(wake_[0], &reason, 1) == 1 && reason == stopReading) {
                return;
            }
        }
        std::lock_guard lock(connection_.lock());
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handler_(event);
        }
    }
}

}  // namespace tervala::x11
