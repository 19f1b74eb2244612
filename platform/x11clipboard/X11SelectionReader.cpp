#include "platform/x11clipboard/X11SelectionReader.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tervala::x11clipboard {

namespace {

int millisecondsUntil(X11SelectionReader::Clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - X11SelectionReader::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

X11SelectionReader::X11SelectionReader() {
    if (!x_.isUsable()) {
        return;
    }
    clipboard_ = x_.atom("CLIPBOARD");
    targets_ = x_.atom("TARGETS");
    incr_ = x_.atom("INCR");
    property_ = x_.atom("_TERVALA_CLIPBOARD");
    activeWindow_ = x_.atom("_NET_ACTIVE_WINDOW");
}

std::optional<std::vector<PasteboardEntry>> X11SelectionReader::readAll(
    Clock::time_point deadline, const std::vector<std::string>& skipped) const {
    if (!x_.isUsable()) {
        return std::nullopt;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        x_.connection(), xcb_get_selection_owner(x_.connection(), clipboard_), nullptr));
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
    if (!x_.isUsable()) {
        return std::nullopt;
    }
    Conversion converted = convert(x_.atom(target.c_str()), deadline);
    if (converted.status != Conversion::Status::sent) {
        return std::nullopt;
    }
    return std::move(converted.bytes);
}

std::optional<bool> X11SelectionReader::activeClientHoldsPrimary() const {
    if (!x_.isUsable()) {
        return std::nullopt;
    }
    const auto primaryCookie = xcb_get_selection_owner(x_.connection(), XCB_ATOM_PRIMARY);
    const XcbReply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        x_.connection(),
        xcb_get_property(x_.connection(), 0, x_.root(), activeWindow_, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    const XcbReply<xcb_get_selection_owner_reply_t> primary(
        xcb_get_selection_owner_reply(x_.connection(), primaryCookie, nullptr));
    if (!active || !primary || xcb_get_property_value_length(active.get()) < 4) {
        return std::nullopt;
    }
    const xcb_window_t window =
        *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_NONE) {
        return std::nullopt;
    }
    // Every resource of one client shares the bits outside the server's id mask.
    const std::uint32_t clientBits = ~xcb_get_setup(x_.connection())->resource_id_mask;
    return primary->owner != XCB_NONE && (primary->owner & clientBits) == (window & clientBits);
}

std::vector<std::string> X11SelectionReader::namesOf(const std::vector<xcb_atom_t>& atoms) const {
    // Asked all at once: one round trip instead of one a name.
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(atoms.size());
    for (const xcb_atom_t each : atoms) {
        cookies.push_back(xcb_get_atom_name(x_.connection(), each));
    }
    std::vector<std::string> names;
    names.reserve(atoms.size());
    for (const xcb_get_atom_name_cookie_t cookie : cookies) {
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(x_.connection(), cookie, nullptr));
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
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x_.connection())) {
        std::free(stale);
    }
    awaited_ = target;
    xcb_delete_property(x_.connection(), x_.window(), property_);
    xcb_convert_selection(x_.connection(), x_.window(), clipboard_, target, property_,
                          XCB_CURRENT_TIME);
    xcb_flush(x_.connection());
    const XcbReply<xcb_generic_event_t> event(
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
        const XcbReply<xcb_generic_event_t> event(
            waitFor(&X11SelectionReader::isNewValue, deadline));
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
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x_.connection(),
                               xcb_get_property(x_.connection(), 1, x_.window(), property_,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr));
    xcb_flush(x_.connection());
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
    pollfd readable{xcb_get_file_descriptor(x_.connection()), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_.connection())) {
            if ((this->*accepted)(event)) {
                return event;
            }
            std::free(event);
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0 || !x_.isUsable() || poll(&readable, 1, left) <= 0) {
            return nullptr;
        }
    }
}

bool X11SelectionReader::isSelectionNotify(const xcb_generic_event_t* event) const {
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    return (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
           notify->requestor == x_.window() && notify->target == awaited_;
}

bool X11SelectionReader::isNewValue(const xcb_generic_event_t* event) const {
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change->window == x_.window() &&
           change->atom == property_ && change->state == XCB_PROPERTY_NEW_VALUE;
}

}  // namespace tervala::x11clipboard
