#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace tervala::x11clipboard {

// A reply or event of xcb, which the caller frees.
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// A connection of its own to the X server with an invisible window that selection events come
// to: the clipboard's owner and its reader each keep one, so neither waits on Qt's.
class XcbWindow {
public:
    XcbWindow();
    ~XcbWindow();
    XcbWindow(const XcbWindow&) = delete;
    XcbWindow& operator=(const XcbWindow&) = delete;

    // False when the server cannot be reached, or the connection broke since.
    bool isUsable() const;
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t window() const { return window_; }
    xcb_window_t root() const { return root_; }
    // The atom of name, interned if need be; none when the server does not answer.
    xcb_atom_t atom(std::string_view name) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_window_t root_ = 0;
};

}  // namespace tervala::x11clipboard
