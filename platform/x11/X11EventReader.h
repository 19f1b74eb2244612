#pragma once

#include <functional>
#include <thread>

#include "platform/x11/X11Connection.h"

// Xlib's own name for an event.
// NOLINTNEXTLINE(bugprone-reserved-identifier,modernize-use-using)
typedef union _XEvent XEvent;

namespace tervala::x11 {

// A thread that waits on one connection and hands each event to a handler, on that thread and
// under the connection's lock. It waits outside Xlib, so that a request of another thread (and
// the errors it raises) is read by the thread that made it; events Xlib queued meanwhile are
// handed on at the next wake. It costs no wake-up while no event comes.
class X11EventReader {
public:
    using Handler = std::function<void(XEvent& event)>;

    X11EventReader(X11Connection& connection, Handler handler);
    // Stops the thread and waits for it.
    ~X11EventReader();
    X11EventReader(const X11EventReader&) = delete;
    X11EventReader& operator=(const X11EventReader&) = delete;

    // Hands on events Xlib may have queued while another thread waited for a reply.
    void wake();

private:
    void read();
    void signal(char reason);

    X11Connection& connection_;
    Handler handler_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace tervala::x11
