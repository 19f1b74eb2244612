#pragma once

#include <xcb/xcb.h>

#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Pasteboard.h"
#include "platform/x11clipboard/XcbWindow.h"

namespace tervala::x11clipboard {

// Holds the X11 CLIPBOARD for this program over a connection of its own and serves every
// target exactly as it was given, under its own name: nothing is derived from another target
// (Qt would make STRING and TEXT out of the text, losing all but Latin-1). Large targets go in
// parts (INCR). When the program ends while it holds the clipboard, the contents are handed to
// the clipboard manager (ICCCM SAVE_TARGETS), which keeps them.
class X11SelectionOwner {
public:
    using Clock = std::chrono::steady_clock;

    X11SelectionOwner();
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    // Takes the clipboard with entries, in one step; false when the server would not give it.
    bool own(std::vector<PasteboardEntry> entries);
    // Gives the clipboard up, leaving it to no one.
    void release();
    // The entries while this program holds the clipboard.
    const std::vector<PasteboardEntry>* held() const { return owned_ ? &entries_ : nullptr; }
    // Called when another client takes the clipboard.
    std::function<void()> onLost;

private:
    // A target sent in parts, waiting for the requestor to take each part.
    struct Transfer {
        Data bytes;
        std::size_t sent = 0;
        xcb_atom_t type = 0;
    };
    using TransferKey = std::pair<xcb_window_t, xcb_atom_t>;

    void handleEvents();
    void handle(const xcb_generic_event_t* event);
    void answer(const xcb_selection_request_event_t& request);
    // Puts one target on the requestor's property; false when the target is not held.
    bool put(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    void putMultiple(const xcb_selection_request_event_t& request);
    void continueTransfer(xcb_window_t requestor, xcb_atom_t property);
    void handToClipboardManager();
    std::optional<xcb_timestamp_t> serverTime();
    const PasteboardEntry* entryFor(xcb_atom_t target) const;

    XcbWindow x_;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    xcb_atom_t multiple_ = 0;
    xcb_atom_t timestamp_ = 0;
    xcb_atom_t incr_ = 0;
    xcb_atom_t atomPair_ = 0;
    xcb_atom_t clipboardManager_ = 0;
    xcb_atom_t saveTargets_ = 0;
    xcb_atom_t handOver_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;

    bool owned_ = false;
    xcb_timestamp_t ownedSince_ = 0;
    std::vector<PasteboardEntry> entries_;
    std::vector<xcb_atom_t> atoms_;
    std::map<TransferKey, Transfer> transfers_;
};

}  // namespace tervala::x11clipboard
