#pragma once

#include <glib.h>

#include <functional>
#include <thread>

namespace tervala::ime {

// A thread running a GLib loop on a context of its own, so that D-Bus replies and timers of the
// input methods never run inside the toolkit's loop and nothing there waits on them.
class GlibThread {
public:
    GlibThread();
    // Stops the loop once the jobs posted before have run, and joins the thread.
    ~GlibThread();
    GlibThread(const GlibThread&) = delete;
    GlibThread& operator=(const GlibThread&) = delete;

    // Runs job on the thread, after the jobs posted before it.
    void post(std::function<void()> job);
    // Runs job on the thread every interval, until the thread stops.
    void every(unsigned int milliseconds, std::function<void()> job);
    // The context the thread's loop runs; sources attached to it run on the thread.
    GMainContext* context() const { return context_; }

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};

}  // namespace tervala::ime
