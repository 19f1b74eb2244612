#include "platform/x11clipboard/X11SelectionReader.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tervala::x11clipboard {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

int millisecondsUntil(X11SelectionReader::Clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - X11SelectionReader::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

X11SelectionReader::X11SelectionReader() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) {
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    property_ = atom("_TERVALA_CLIPBOARD");
    activeWindow_ = atom("_NET_ACTIVE_WINDOW");
    root_ = screen->root;
}

X11SelectionReader::~X11SelectionReader() {
    xcb_disconnect(connection_);
}

xcb_atom_t X11SelectionReader::atom(const char* name) const {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::vector<PasteboardEntry>> X11SelectionReader::readAll(
    Clock::time_point deadline, const std::vector<std::string>& skipped) const {
    if (xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    if (!owner) {
        return std::nullopt;
    }
    if (owner->owner == XCB_NONE) {
        return std::vector<PasteboardEntry>{};
    }
    const Conversion listed = convert(targets_, deadline);
    if (listed.status == Conversion::Status::late) {
        return std::nullopt;
    }
    std::vector<xcb_atom_t> atoms(listed.bytes.size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), listed.bytes.data(), atoms.size() * sizeof(xcb_atom_t));
    const std::vector<std::string> names = namesOf(atoms);
    std::vector<PasteboardEntry> entries;
    for (std::size_t index = 0; index < atoms.size(); ++index) {
        const std::string& name = names[index];
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const PasteboardEntry& e) { return e.type == name; });
        if (name.empty() || seen ||
            std::find(skipped.begin(), skipped.end(), name) != skipped.end()) {
            continue;
        }
        Conversion converted = convert(atoms[index], deadline);
        if (converted.status == Conversion::Status::late) {
            return std::nullopt;
        }
        if (converted.status == Conversion::Status::sent) {
            entries.push_back({name, std::move(converted.bytes)});
        }
    }
    return entries;
}

std::optional<Data> X11SelectionReader::read(const std::string& target,
                                             Clock::time_point deadline) const {
    if (xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    Conversion converted = convert(atom(target.c_str()), deadline);
    if (converted.status != Conversion::Status::sent) {
        return std::nullopt;
    }
    return std::move(converted.bytes);
}

std::optional<bool> X11SelectionReader::activeClientHoldsPrimary() const {
    if (xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    const auto primaryCookie = xcb_get_selection_owner(connection_, XCB_ATOM_PRIMARY);
    const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    const Reply<xcb_get_selection_owner_reply_t> primary(
        xcb_get_selection_owner_reply(connection_, primaryCookie, nullptr));
    if (!active || !primary || xcb_get_property_value_length(active.get()) < 4) {
        return std::nullopt;
    }
    const xcb_window_t window =
        *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_NONE) {
        return std::nullopt;
    }
    // Every resource of one client shares the bits outside the server's id mask.
    const std::uint32_t clientBits = ~xcb_get_setup(connection_)->resource_id_mask;
    return primary->owner != XCB_NONE && (primary->owner & clientBits) == (window & clientBits);
}

std::vector<std::string> X11SelectionReader::namesOf(const std::vector<xcb_atom_t>& atoms) const {
    // Asked all at once: one round trip instead of one a name.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (const xcb_atom_t each : atoms) {
        cookies.push_back(xcb_get_atom_name(connection_, each));
    }
    std::vector<std::string> names;
    names.reserve(atoms.size());
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        const Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, cookie, nullptr));
        names.emplace_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                               static_cast<std::size_t>(
                                                   xcb_get_atom_name_name_length(reply.get())))
                                 : std::string());
    }
    return names;
}

X11SelectionReader::Conversion X11SelectionReader::convert(xcb_atom_t target,
                                                           Clock::time_point deadline) const {
    // Whatever came late for an earlier conversion is no answer to this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_)) {
        std::free(stale);
    }
    awaited_ = target;
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    const Reply<xcb_generic_event_t> event(
        waitFor(&X11SelectionReader::isSelectionNotify, deadline));
    if (!event) {
        return {};
    }
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property ==
        XCB_ATOM_NONE) {
        return {Conversion::Status::refused, {}};
    }
    xcb_atom_t type = XCB_ATOM_NONE;
    std::optional<Data> bytes = takeProperty(&type);
    if (!bytes) {
        return {};
    }
    if (type == incr_) {
        return readInParts(deadline);
    }
    return {Conversion::Status::sent, std::move(*bytes)};
}

X11SelectionReader::Conversion X11SelectionReader::readInParts(Clock::time_point deadline) const {
    Data whole;
    for (;;) {
        const Reply<xcb_generic_event_t> event(waitFor(&X11SelectionReader::isNewValue, deadline));
        if (!event) {
            return {};
        }
        xcb_atom_t type = XCB_ATOM_NONE;
        std::optional<Data> part = takeProperty(&type);
        if (!part) {
            return {};
        }
        if (part->empty()) {
            return {Conversion::Status::sent, std::move(whole)};
        }
        whole.insert(whole.end(), part->begin(), part->end());
    }
}

std::optional<Data> X11SelectionReader::takeProperty(xcb_atom_t* type) const {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 1, window_, property_,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr));
    xcb_flush(connection_);
    if (!reply) {
        return std::nullopt;
    }
    *type = reply->type;
    const auto* begin = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return Data(begin, begin + length);
}

xcb_generic_event_t* X11SelectionReader::waitFor(
    bool (X11SelectionReader::*accepted)(const xcb_generic_event_t*) const,
    Clock::time_point deadline) const {
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((this->*accepted)(event)) {
                return event;
            }
            std::free(event);
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0 || xcb_connection_has_error(connection_) != 0 ||
            poll(&readable, 1, left) <= 0) {
            return nullptr;
        }
    }
}

bool X11SelectionReader::isSelectionNotify(const xcb_generic_event_t* event) const {
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    return (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify->requestor == window_ &&
           notify->target == awaited_;
}

bool X11SelectionReader::isNewValue(const xcb_generic_event_t* event) const {
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change->window == window_ &&
           change->atom == property_ && change->state == XCB_PROPERTY_NEW_VALUE;
}

}  // namespace tervala::x11clipboard
