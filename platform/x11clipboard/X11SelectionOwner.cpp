/*
 * Claims the clipboard selection on an X connection of its own and answers other clients' requests
 * for it. own() stores the entries and makes the claim; from then on a socket notifier feeds
 * events to handle(), which answers requests, notes a loss and moves on the transfers sent in
 * parts. The waits for the server's time and for the clipboard manager read the same connection,
 * so they pass events that are not theirs to handle() too, and requests go on being served
 * meanwhile. entries_ and atoms_ run in parallel, one atom for each entry, and must change
 * together.
 */
#include "platform/x11clipboard/X11SelectionOwner.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tervala::x11clipboard {

namespace {

// How long the server's time and the clipboard manager's copy may take.
constexpr auto timeDeadline = std::chrono::milliseconds(200);
constexpr auto handOverDeadline = std::chrono::seconds(2);
// Larger targets go in parts of this size; every server takes requests this large.
constexpr std::size_t partSize = std::size_t{64} * 1024;

// The next event, waiting until the deadline; null once it passes.
xcb_generic_event_t* nextEvent(xcb_connection_t* connection,
                               X11SelectionOwner::Clock::time_point deadline) {
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        // Tried before the poll, since an event may already sit in xcb's queue with nothing left
        // to read on the socket. The event is the caller's to free.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            return event;
        }
        // Rounded up, so that 0.3 ms left still waits 1 ms and does not become a poll of 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - X11SelectionOwner::Clock::now());
        // A readable socket does not promise a whole event, so the loop goes round again; a
        // timeout or a failed poll ends it.
        if (left.count() <= 0 || xcb_connection_has_error(connection) != 0 ||
            poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return nullptr;
        }
    }
}

std::uint8_t kind(const xcb_generic_event_t* event) {
    // The top bit is set on events that a client sent: a selection notice arrives as 159 and
    // becomes 31.
    return event->response_type & 0x7F;
}

}  // namespace

X11SelectionOwner::X11SelectionOwner() {
    // Without a connection there is no notifier and own() returns false, so owned_ stays false and
    // the destructor hands nothing over.
    if (!x_.isUsable()) {
        return;
    }
    clipboard_ = x_.atom("CLIPBOARD");
    targets_ = x_.atom("TARGETS");
    multiple_ = x_.atom("MULTIPLE");
    timestamp_ = x_.atom("TIMESTAMP");
    incr_ = x_.atom("INCR");
    atomPair_ = x_.atom("ATOM_PAIR");
    clipboardManager_ = x_.atom("CLIPBOARD_MANAGER");
    saveTargets_ = x_.atom("SAVE_TARGETS");
    handOver_ = x_.atom("_TERVALA_HAND_OVER");
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(x_.connection()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
}

X11SelectionOwner::~X11SelectionOwner() {
    if (owned_) {
        handToClipboardManager();
    }
    // The notifier watches the descriptor of x_, so it goes while that connection is still there.
    notifier_.reset();
}

std::optional<xcb_timestamp_t> X11SelectionOwner::serverTime() {
    // Appending nothing to a property changes nothing but still reports the time.
    xcb_change_property(x_.connection(), XCB_PROP_MODE_APPEND, x_.window(), XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(x_.connection());
    const Clock::time_point deadline = Clock::now() + timeDeadline;
    while (xcb_generic_event_t* event = nextEvent(x_.connection(), deadline)) {
        const XcbReply<xcb_generic_event_t> held(event);
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (kind(event) == XCB_PROPERTY_NOTIFY && change->window == x_.window() &&
            change->atom == XCB_ATOM_WM_NAME) {
            return change->time;
        }
        // Dropping the event could leave a requestor without an answer or miss a loss. onLost may
        // therefore run from within this wait.
        handle(event);
    }
    return std::nullopt;
}

bool X11SelectionOwner::own(std::vector<PasteboardEntry> entries) {
    if (!x_.isUsable()) {
        return false;
    }
    // Fetched before entries_ changes, so that requests handled during the wait still get the old
    // contents under the old claim.
    const std::optional<xcb_timestamp_t> now = serverTime();
    if (!now) {
        return false;
    }
    entries_ = std::move(entries);
    atoms_.clear();
    for (const PasteboardEntry& entry : entries_) {
        atoms_.push_back(x_.atom(entry.type));
    }
    transfers_.clear();
    xcb_set_selection_owner(x_.connection(), x_.window(), clipboard_, *now);
    // Setting the owner has no reply, and the server ignores a claim older than the present
    // owner's. Asking who owns the selection now is what shows whether it worked.
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        x_.connection(), xcb_get_selection_owner(x_.connection(), clipboard_), nullptr));
    owned_ = owner && owner->owner == x_.window();
    ownedSince_ = *now;
    return owned_;
}

void X11SelectionOwner::release() {
    if (!owned_) {
        return;
    }
    const std::optional<xcb_timestamp_t> now = serverTime();
    xcb_set_selection_owner(x_.connection(), XCB_NONE, clipboard_, now.value_or(XCB_CURRENT_TIME));
    xcb_flush(x_.connection());
    // The server reports this change of owner with a clear event as well. With owned_ already
    // false, handle() ignores it and onLost does not run.
    owned_ = false;
    entries_.clear();
    atoms_.clear();
}

void X11SelectionOwner::handleEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_.connection())) {
        const XcbReply<xcb_generic_event_t> held(event);
        handle(event);
    }
}

void X11SelectionOwner::handle(const xcb_generic_event_t* event) {
    switch (kind(event)) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR:
            if (owned_) {
                owned_ = false;
                entries_.clear();
                atoms_.clear();
                if (onLost) {
                    onLost();
                }
            }
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            // Writing a property is reported here too. Only its deletion says that the requestor
            // has taken the last part and is ready for the next.
            if (change->state == XCB_PROPERTY_DELETE) {
                continueTransfer(change->window, change->atom);
            }
            break;
        }
        default:
            break;
    }
    xcb_flush(x_.connection());
}

void X11SelectionOwner::answer(const xcb_selection_request_event_t& request) {
    // An old client may name no property: the target itself is then the one.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool sent = false;
    // A request dated before the claim was meant for an earlier owner: with ownedSince_ at 5000,
    // one dated 4990 is turned down.
    if (owned_ && request.selection == clipboard_ &&
        (request.time == XCB_CURRENT_TIME || request.time >= ownedSince_)) {
        if (request.target == multiple_) {
            putMultiple(request);
            sent = true;
        } else {
            sent = put(request.requestor, request.target, property);
        }
    }
    // Sent after the property is written, since the requestor reads it on this notice. A refusal
    // is answered too, with None as the property, so that the requestor need not wait for its own
    // timeout.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = sent ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(x_.connection(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

bool X11SelectionOwner::put(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
    if (target == targets_) {
        std::vector<xcb_atom_t> listed = {targets_, multiple_, timestamp_, saveTargets_};
        listed.insert(listed.end(), atoms_.begin(), atoms_.end());
        xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(listed.size()),
                            listed.data());
        return true;
    }
    if (target == timestamp_) {
        xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &ownedSince_);
        return true;
    }
    const PasteboardEntry* entry = entryFor(target);
    if (entry == nullptr) {
        return false;
    }
    // 65536 bytes still go at once; 65537 start a transfer.
    if (entry->data.size() <= partSize) {
        xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(entry->data.size()), entry->data.data());
        return true;
    }
    // Too large for one request: the requestor deletes the property for each next part.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Without this the server would not report the requestor's deletions to this connection, and
    // the transfer would stop after its first step. Each client has its own event mask on a
    // window, so the requestor's is untouched.
    xcb_change_window_attributes(x_.connection(), requestor, XCB_CW_EVENT_MASK, &events);
    const auto size = static_cast<std::uint32_t>(entry->data.size());
    xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1,
                        &size);
    // The bytes are copied, so a loss or a release, which empties entries_, does not cut the
    // transfer short. Nothing counts as sent yet, because the property so far holds only the size.
    transfers_[{requestor, property}] = Transfer{entry->data, 0, target};
    return true;
}

void X11SelectionOwner::putMultiple(const xcb_selection_request_event_t& request) {
    const XcbReply<xcb_get_property_reply_t> pairs(
        xcb_get_property_reply(x_.connection(),
                               xcb_get_property(x_.connection(), 0, request.requestor,
                                                request.property, atomPair_, 0, UINT32_MAX / 4),
                               nullptr));
    if (!pairs) {
        return;
    }
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(pairs.get()));
    // The length is in bytes: 16 make 4 atoms, which are two pairs at index 0 and 2. An odd atom
    // at the end is not looked at.
    const auto count =
        static_cast<std::size_t>(xcb_get_property_value_length(pairs.get())) / sizeof(xcb_atom_t);
    // A pair whose target cannot be given has its property replaced by None.
    for (std::size_t index = 0; index + 1 < count; index += 2) {
        if (!put(request.requestor, atoms[index], atoms[index + 1])) {
            atoms[index + 1] = XCB_ATOM_NONE;
        }
    }
    // The list is written back so that the requestor can see which pairs were refused.
    xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                        atomPair_, 32, static_cast<std::uint32_t>(count), atoms);
}

void X11SelectionOwner::continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
    const auto found = transfers_.find({requestor, property});
    // Deletions also come for properties with no transfer behind them, such as that of the empty
    // last part.
    if (found == transfers_.end()) {
        return;
    }
    Transfer& transfer = found->second;
    // 153600 bytes go as 65536, 65536, 22528 and then 0, one part for each deletion, beginning
    // with the deletion of the INCR property.
    const std::size_t part = std::min(partSize, transfer.bytes.size() - transfer.sent);
    xcb_change_property(x_.connection(), XCB_PROP_MODE_REPLACE, requestor, property, transfer.type,
                        8, static_cast<std::uint32_t>(part), transfer.bytes.data() + transfer.sent);
    transfer.sent += part;
    // The empty part that ends the transfer has been sent.
    if (part == 0) {
        transfers_.erase(found);
    }
}

void X11SelectionOwner::handToClipboardManager() {
    // The manager takes the clipboard once it has the contents: no loss to report then.
    onLost = nullptr;
    const XcbReply<xcb_get_selection_owner_reply_t> manager(xcb_get_selection_owner_reply(
        x_.connection(), xcb_get_selection_owner(x_.connection(), clipboardManager_), nullptr));
    // With no manager there is no one to answer, and the wait below would only hold up the exit
    // for its full 2 seconds.
    if (!manager || manager->owner == XCB_NONE) {
        return;
    }
    xcb_convert_selection(x_.connection(), x_.window(), clipboardManager_, saveTargets_, handOver_,
                          XCB_CURRENT_TIME);
    xcb_flush(x_.connection());
    // The manager reads every target from this program before it answers.
    const Clock::time_point deadline = Clock::now() + handOverDeadline;
    while (xcb_generic_event_t* event = nextEvent(x_.connection(), deadline)) {
        const XcbReply<xcb_generic_event_t> held(event);
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // An answer of either kind ends the wait, a refusal included.
        if (kind(event) == XCB_SELECTION_NOTIFY && notify->selection == clipboardManager_) {
            return;
        }
        // The manager's own requests for the targets arrive in this loop and are served here;
        // without that it could not copy the contents.
        handle(event);
    }
}

const PasteboardEntry* X11SelectionOwner::entryFor(xcb_atom_t target) const {
    // When two entries have the same type, the first one is served.
    const auto found = std::find(atoms_.begin(), atoms_.end(), target);
    return found == atoms_.end() ? nullptr
                                 : &entries_[static_cast<std::size_t>(found - atoms_.begin())];
}

}  // namespace tervala::x11clipboard
