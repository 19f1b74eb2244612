#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Xlib's own name for a connection.
// NOLINTNEXTLINE(bugprone-reserved-identifier,modernize-use-using)
typedef struct _XDisplay Display;

namespace tervala::x11 {

// An X11 window (XID), kept apart from Xlib's headers, whose macros clash with the ports.
using XWindow = unsigned long;

// One Xlib connection of a port's own. Its requests are made under its lock, since a reader
// thread and the main thread share it. X errors never end the program: an error raised inside
// trapped() is handed back to its caller, any other is logged.
class X11Connection {
public:
    // Absent when no X display can be opened (no DISPLAY, a Wayland-only session).
    static std::unique_ptr<X11Connection> open(const std::optional<std::string>& name = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    XWindow root() const;
    std::mutex& lock() { return lock_; }

    // Runs requests and waits for the server to handle them; gives the error code of the first
    // one refused (BadAccess, BadWindow, ...), 0 when all went through. Call it under lock().
    int trapped(const std::function<void()>& requests);

    // The items of a window's property of a type, at most `most` of them: 32-bit items (which
    // Xlib hands back as longs) or bytes. Empty when the window has no such property or is gone.
    // Call it under lock().
    std::vector<unsigned long> longItems(XWindow window, const char* name, unsigned long type,
                                         long most);
    std::string byteItems(XWindow window, const char* name, unsigned long type, long most);

private:
    explicit X11Connection(Display* display) : display_(display) {}

    // Hands the items of a property in the given format to use, then frees them.
    void readProperty(XWindow window, const char* name, unsigned long type, long most, int format,
                      const std::function<void(const unsigned char*, unsigned long)>& use);

    Display* display_;
    std::mutex lock_;
};

}  // namespace tervala::x11
