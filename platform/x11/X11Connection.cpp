#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>

#include <mutex>

#include "Tervala/support/Logger.h"

namespace tervala::x11 {

namespace {

// The error code of the trap that runs on this thread, if one does.
thread_local int* activeTrap = nullptr;

int onError(Display* /*display*/, XErrorEvent* error) {
    if (activeTrap != nullptr) {
        if (*activeTrap == 0) {
            *activeTrap = error->error_code;
        }
        return 0;
    }
    appLog().error("X error %{public}d on request %{public}d", static_cast<int>(error->error_code),
                   static_cast<int>(error->request_code));
    return 0;
}

void installErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        XInitThreads();
        XSetErrorHandler(onError);
    });
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const std::optional<std::string>& name) {
    installErrorHandler();
    Display* display = XOpenDisplay(name ? name->c_str() : nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

XWindow X11Connection::root() const {
    return DefaultRootWindow(display_);
}

X11Connection::~X11Connection() {
    XCloseDisplay(display_);
}

int X11Connection::trapped(const std::function<void()>& requests) {
    int error = 0;
    int* outer = activeTrap;
    activeTrap = &error;
    requests();
    XSync(display_, False);
    activeTrap = outer;
    return error;
}

}  // namespace tervala::x11
