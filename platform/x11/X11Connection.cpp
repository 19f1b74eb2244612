/*
 * Opens an Xlib display and turns X errors, which Xlib delivers to one handler for the whole
 * process, into return values. trapped() points the thread's activeTrap at a local error code
 * while it runs a caller's requests; onError() fills that code, or logs the error when no trap is
 * active. longItems() and byteItems() read window properties through readProperty(), which sets a
 * trap of its own.
 */
#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>

#include <mutex>

#include "support/Logger.h"

namespace tervala::x11 {

namespace {

// The error code of the trap that runs on this thread, if one does.
thread_local int* activeTrap = nullptr;

// Within a trap the first error is kept and later ones are dropped. Without this handler Xlib's
// default one would end the process on a protocol error.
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
        // Must come before other Xlib calls, which is why open() installs the handler before it
        // opens a display.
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
    // Requests are buffered and their errors come back later, so this waits for the server to
    // handle them while the trap is still set. Otherwise an error would land in the outer trap or
    // the log.
    XSync(display_, False);
    activeTrap = outer;
    return error;
}

// most counts 32-bit units whatever the format: 2 lets byteItems() read up to 8 bytes and
// longItems() up to 2 items. A missing property reports format 0, so use is not called. use must
// copy what it keeps, because the data is freed before this returns.
void X11Connection::readProperty(
    XWindow window, const char* name, unsigned long type, long most, int format,
    const std::function<void(const unsigned char*, unsigned long)>& use) {
    const Atom property = XInternAtom(display_, name, False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A window that is gone answers BadWindow; the trap turns that into no items.
    trapped([&] {
        if (XGetWindowProperty(display_, window, property, 0, most, False, type, &actualType,
                               &actualFormat, &count, &after, &data) == Success &&
            data != nullptr && actualFormat == format) {
            use(data, count);
        }
    });
    // Freed outside the format check, since a property of another format is allocated too.
    if (data != nullptr) {
        XFree(data);
    }
}

std::vector<unsigned long> X11Connection::longItems(XWindow window, const char* name,
                                                    unsigned long type, long most) {
    std::vector<unsigned long> items;
    readProperty(window, name, type, most, 32, [&](const unsigned char* data, unsigned long count) {
        // Xlib hands over format 32 items as longs, eight bytes each on 64-bit Linux, so reading
        // them as 32-bit integers would split every item in two.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        items.assign(longs, longs + count);
    });
    return items;
}

std::string X11Connection::byteItems(XWindow window, const char* name, unsigned long type,
                                     long most) {
    std::string items;
    readProperty(window, name, type, most, 8, [&](const unsigned char* data, unsigned long count) {
        items.assign(reinterpret_cast<const char*>(data), count);
    });
    return items;
}

}  // namespace tervala::x11
