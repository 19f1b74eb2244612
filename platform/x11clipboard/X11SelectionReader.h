#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"
#include "platform/x11clipboard/XcbWindow.h"

namespace tervala::x11clipboard {

// Reads what another client holds on the X11 CLIPBOARD over a connection of its own, every
// target within one deadline: an owner that never answers, stalls in the middle of a transfer
// in parts (INCR) or names targets it never sends costs the deadline once, not once a target.
class X11SelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Every target the owner names, but those in skipped, with its bytes in the owner's order;
    // a target the owner refuses is left out. Empty when no one owns the clipboard; absent when
    // the owner did not hand everything over by the deadline or the server cannot be reached.
    std::optional<std::vector<PasteboardEntry>> readAll(
        Clock::time_point deadline, const std::vector<std::string>& skipped) const;
    // Whether the client of the active window holds the PRIMARY selection, as a program with
    // selected text does; absent when there is no active window or no server.
    std::optional<bool> activeClientHoldsPrimary() const;
    // The bytes of one target; absent when refused, late or unreachable.
    std::optional<Data> read(const std::string& target, Clock::time_point deadline) const;

private:
    // What became of one conversion.
    struct Conversion {
        enum class Status { sent, refused, late } status = Status::late;
        Data bytes;
    };

    Conversion convert(xcb_atom_t target, Clock::time_point deadline) const;
    // The rest of a transfer in parts: chunks until the empty one that ends it.
    Conversion readInParts(Clock::time_point deadline) const;
    // The property's bytes, deleting it, which asks an owner sending in parts for the next.
    std::optional<Data> takeProperty(xcb_atom_t* type) const;
    // The next event for this reader's window that accepted takes, or null at the deadline.
    xcb_generic_event_t* waitFor(bool (X11SelectionReader::*accepted)(const xcb_generic_event_t*)
                                     const,
                                 Clock::time_point deadline) const;
    bool isSelectionNotify(const xcb_generic_event_t* event) const;
    bool isNewValue(const xcb_generic_event_t* event) const;
    std::vector<std::string> namesOf(const std::vector<xcb_atom_t>& atoms) const;

    XcbWindow x_;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    xcb_atom_t incr_ = 0;
    xcb_atom_t property_ = 0;
    xcb_atom_t activeWindow_ = 0;
    // The target of the conversion under way.
    mutable xcb_atom_t awaited_ = 0;
};

}  // namespace tervala::x11clipboard
