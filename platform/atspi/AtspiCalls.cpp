#include "platform/atspi/AtspiCalls.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "support/Utf16.h"

namespace tervala::atspi::calls {

namespace {

// An error slot for one call, freed with it.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    GError** operator&() { return &error_; }
    bool failed() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

std::string taken(gchar* text) {
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

// The states of an object, asked once.
class States {
public:
    explicit States(AtspiAccessible* object) : set_(atspi_accessible_get_state_set(object)) {}
    States(const States&) = delete;
    States& operator=(const States&) = delete;
    ~States() {
        if (set_ != nullptr) {
            g_object_unref(set_);
        }
    }
    bool has(AtspiStateType state) const {
        return set_ != nullptr && atspi_state_set_contains(set_, state) != FALSE;
    }

private:
    AtspiStateSet* set_;
};

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    return States(object).has(state);
}

AtspiRole role(AtspiAccessible* object) {
    ErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    return error.failed() ? ATSPI_ROLE_INVALID : role;
}

std::vector<AtspiAccessible*> children(AtspiAccessible* object) {
    ErrorSlot error;
    const gint count = atspi_accessible_get_child_count(object, &error);
    std::vector<AtspiAccessible*> found;
    for (gint index = 0; !error.failed() && index < count; ++index) {
        ErrorSlot childError;
        if (AtspiAccessible* child =
                atspi_accessible_get_child_at_index(object, index, &childError)) {
            found.push_back(child);
        }
    }
    return found;
}

void release(const std::vector<AtspiAccessible*>& objects) {
    for (AtspiAccessible* object : objects) {
        g_object_unref(object);
    }
}

// The most objects one search looks at; a field sits a few levels below its window.
constexpr int searchBudget = 4000;

// One search for the focus below a window. Several objects may be marked focused at once (KDE's
// editors mark a filler above the text, the status bar's buttons and the tab as well): the field
// is the first focused object with text, and only where there is none the first focused one.
struct FocusSearch {
    Deadline deadline;
    int budget = searchBudget;
    AtspiAccessible* field = nullptr;
    AtspiAccessible* other = nullptr;

    bool isOver() const {
        return field != nullptr || budget < 0 || std::chrono::steady_clock::now() > deadline;
    }
    // What was found, its reference handed over.
    AtspiAccessible* result() {
        if (field != nullptr && other != nullptr) {
            g_object_unref(other);
        }
        return field != nullptr ? field : other;
    }
};

AtspiAccessible* referenced(AtspiAccessible* object) {
    return static_cast<AtspiAccessible*>(g_object_ref(object));
}

// Depth first below object; GTK4 marks what lies below a window VISIBLE but not SHOWING.
void searchBelow(AtspiAccessible* object, FocusSearch& search) {
    const std::vector<AtspiAccessible*> below = children(object);
    for (AtspiAccessible* child : below) {
        if (search.isOver()) {
            break;
        }
        --search.budget;
        const States states(child);
        if (!states.has(ATSPI_STATE_SHOWING) && !states.has(ATSPI_STATE_VISIBLE)) {
            continue;
        }
        if (states.has(ATSPI_STATE_FOCUSED) && hasText(child)) {
            search.field = referenced(child);
        } else if (states.has(ATSPI_STATE_FOCUSED) && hasText(object) && isEditable(object)) {
            // Qt marks the viewport inside a text edit focused as well, at times alone (while
            // the window gets its focus back; always where the edit is the window, below which
            // the search starts): the field is the edit.
            search.field = referenced(object);
        } else {
            if (states.has(ATSPI_STATE_FOCUSED) && search.other == nullptr) {
                search.other = referenced(child);
            }
            searchBelow(child, search);
        }
    }
    release(below);
}

// Qt takes the focus from its window while another client holds a key grab (the hot key's,
// until the user lets go) and gives it back a moment after.
constexpr auto focusRetryInterval = std::chrono::milliseconds(20);

// An interface of an object, as libatspi hands it (with a reference, or null).
bool hasInterface(gpointer interface) {
    if (interface == nullptr) {
        return false;
    }
    g_object_unref(interface);
    return true;
}

AtspiText* textOf(AtspiAccessible* object) {
    return ATSPI_TEXT(object);
}

// One search of the active windows (of every window when none is active).
AtspiAccessible* focusedInWindows(AtspiAccessible* application, Deadline deadline) {
    const std::vector<AtspiAccessible*> windows = children(application);
    std::vector<AtspiAccessible*> active;
    for (AtspiAccessible* window : windows) {
        if (hasState(window, ATSPI_STATE_ACTIVE)) {
            active.push_back(window);
        }
    }
    FocusSearch search{deadline};
    for (AtspiAccessible* window : active.empty() ? windows : active) {
        if (!search.isOver()) {
            searchBelow(window, search);
        }
    }
    release(windows);
    return search.result();
}

gint caretOffset(AtspiAccessible* object) {
    ErrorSlot error;
    const gint caret = atspi_text_get_caret_offset(textOf(object), &error);
    return error.failed() ? -1 : caret;
}

bool isEmbeddedObjectAt(AtspiAccessible* object, gint offset) {
    ErrorSlot error;
    const std::string character =
        offset >= 0 ? taken(atspi_text_get_text(textOf(object), offset, offset + 1, &error)) : "";
    return !error.failed() && character == "\uFFFC";
}

// The object embedded at offset of object's text, with a reference; null where none is.
AtspiAccessible* embeddedAt(AtspiAccessible* object, gint offset) {
    AtspiHypertext* hypertext = atspi_accessible_get_hypertext_iface(object);
    if (hypertext == nullptr) {
        return nullptr;
    }
    ErrorSlot indexError;
    const gint index = atspi_hypertext_get_link_index(hypertext, offset, &indexError);
    ErrorSlot linkError;
    AtspiHyperlink* link = !indexError.failed() && index >= 0
                               ? atspi_hypertext_get_link(hypertext, index, &linkError)
                               : nullptr;
    g_object_unref(hypertext);
    if (link == nullptr) {
        return nullptr;
    }
    ErrorSlot objectError;
    AtspiAccessible* embedded = atspi_hyperlink_get_object(link, 0, &objectError);
    g_object_unref(link);
    return embedded;
}

// The embedded object the caret stands in, next to offset caret of object, with a reference.
AtspiAccessible* embeddedHoldingCaret(AtspiAccessible* object, gint caret) {
    // The caret at the end of the last paragraph stands after its object.
    for (const gint offset : {caret, caret - 1}) {
        if (!isEmbeddedObjectAt(object, offset)) {
            continue;
        }
        AtspiAccessible* embedded = embeddedAt(object, offset);
        if (embedded != nullptr && hasText(embedded) && caretOffset(embedded) >= 0) {
            return embedded;
        }
        if (embedded != nullptr) {
            g_object_unref(embedded);
        }
    }
    return nullptr;
}

// The deepest paragraphs a web page's editor nests (a quote in a list in a quote).
constexpr int deepestEmbedding = 16;

// A web page's rich-text editor gives each paragraph (a <div> a line) as an object embedded in
// its text (U+FFFC): the caret's line is the text of the paragraph the caret stands in.
AtspiAccessible* caretsOwnText(AtspiAccessible* field) {
    for (int depth = 0; depth < deepestEmbedding; ++depth) {
        AtspiAccessible* inner = embeddedHoldingCaret(field, caretOffset(field));
        if (inner == nullptr) {
            break;
        }
        g_object_unref(field);
        field = inner;
    }
    return field;
}

// The rectangle of a range, of the character at its start when it is empty.
std::optional<Rect> extents(AtspiAccessible* object, const TextOffsets& offsets, TextRange range,
                            AtspiCoordType type) {
    const auto start = static_cast<gint>(offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(offsets.fromUtf16(range.end()));
    ErrorSlot error;
    AtspiRect* rect = range.length == 0
                          ? atspi_text_get_character_extents(textOf(object), start, type, &error)
                          : atspi_text_get_range_extents(textOf(object), start, end, type, &error);
    // A coordinate space the toolkit does not have gives an error and a rectangle of no meaning.
    std::optional<Rect> found;
    if (!error.failed() && rect != nullptr) {
        found = Rect{static_cast<double>(rect->x), static_cast<double>(rect->y),
                     static_cast<double>(rect->width), static_cast<double>(rect->height)};
    }
    g_free(rect);
    return found;
}

}  // namespace

AtspiAccessible* application(int pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return nullptr;
    }
    const std::vector<AtspiAccessible*> applications = children(desktop);
    g_object_unref(desktop);
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* each : applications) {
        ErrorSlot error;
        if (found == nullptr &&
            static_cast<int>(atspi_accessible_get_process_id(each, &error)) == pid &&
            !error.failed()) {
            found = static_cast<AtspiAccessible*>(g_object_ref(each));
        }
    }
    release(applications);
    return found;
}

std::vector<int> applicationProcesses() {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return {};
    }
    const std::vector<AtspiAccessible*> applications = children(desktop);
    g_object_unref(desktop);
    std::vector<int> processes;
    for (AtspiAccessible* each : applications) {
        ErrorSlot error;
        const auto pid = static_cast<int>(atspi_accessible_get_process_id(each, &error));
        if (!error.failed()) {
            processes.push_back(pid);
        }
    }
    release(applications);
    return processes;
}

std::optional<ActiveApplication> activeApplication() {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return std::nullopt;
    }
    const std::vector<AtspiAccessible*> applications = children(desktop);
    g_object_unref(desktop);
    std::optional<ActiveApplication> found;
    for (AtspiAccessible* each : applications) {
        // The process comes from the bus; this program's own windows are asked nothing, since
        // its main thread waits for this answer.
        ErrorSlot error;
        const auto pid = static_cast<int>(atspi_accessible_get_process_id(each, &error));
        if (found || error.failed() || pid == getpid()) {
            continue;
        }
        const std::vector<AtspiAccessible*> windows = children(each);
        if (std::ranges::any_of(windows, [](AtspiAccessible* window) {
                return hasState(window, ATSPI_STATE_ACTIVE);
            })) {
            ErrorSlot nameError;
            found = ActiveApplication{.pid = pid,
                                      .name = taken(atspi_accessible_get_name(each, &nameError))};
        }
        release(windows);
    }
    release(applications);
    return found;
}

std::string toolkitName(AtspiAccessible* application) {
    ErrorSlot error;
    return taken(atspi_accessible_get_toolkit_name(application, &error));
}

AtspiAccessible* focusedObject(AtspiAccessible* application, Deadline deadline) {
    AtspiAccessible* focused = focusedInWindows(application, deadline);
    while (focused == nullptr && std::chrono::steady_clock::now() + focusRetryInterval < deadline) {
        std::this_thread::sleep_for(focusRetryInterval);
        focused = focusedInWindows(application, deadline);
    }
    return focused != nullptr && hasText(focused) ? caretsOwnText(focused) : focused;
}

void wakeTree(AtspiAccessible* application) {
    const std::vector<AtspiAccessible*> windows = children(application);
    for (AtspiAccessible* object : windows) {
        ErrorSlot error;
        if (GHashTable* attributes = atspi_accessible_get_attributes(object, &error)) {
            g_hash_table_unref(attributes);
        }
    }
    ErrorSlot error;
    if (GHashTable* attributes = atspi_accessible_get_attributes(application, &error)) {
        g_hash_table_unref(attributes);
    }
    release(windows);
}

bool isPassword(AtspiAccessible* object) {
    return role(object) == ATSPI_ROLE_PASSWORD_TEXT;
}

bool isShown(AtspiAccessible* object) {
    const States states(object);
    return !states.has(ATSPI_STATE_DEFUNCT) &&
           (states.has(ATSPI_STATE_SHOWING) || states.has(ATSPI_STATE_VISIBLE));
}

bool isMultiLine(AtspiAccessible* object) {
    return hasState(object, ATSPI_STATE_MULTI_LINE);
}

bool isEditable(AtspiAccessible* object) {
    return hasState(object, ATSPI_STATE_EDITABLE);
}

bool hasText(AtspiAccessible* object) {
    return hasInterface(atspi_accessible_get_text_iface(object));
}

bool hasEditableText(AtspiAccessible* object) {
    return hasInterface(atspi_accessible_get_editable_text_iface(object));
}

std::string roleName(AtspiAccessible* object) {
    ErrorSlot error;
    return taken(atspi_accessible_get_role_name(object, &error));
}

std::optional<TextOffsets> text(AtspiAccessible* object, const std::string& toolkit) {
    if (!hasText(object) || isPassword(object)) {
        return std::nullopt;
    }
    ErrorSlot countError;
    const gint count = atspi_text_get_character_count(textOf(object), &countError);
    if (countError.failed() || count < 0) {
        return std::nullopt;
    }
    // An explicit end: GTK4's entry answers "" to the usual -1.
    ErrorSlot textError;
    gchar* read = atspi_text_get_text(textOf(object), 0, count, &textError);
    if (textError.failed() || read == nullptr) {
        g_free(read);
        return std::nullopt;
    }
    return TextOffsets(utf16(taken(read)), count, toolkit);
}

bool hasSelection(AtspiAccessible* object) {
    ErrorSlot error;
    return atspi_text_get_n_selections(textOf(object), &error) > 0 && !error.failed();
}

std::optional<std::int64_t> caret(AtspiAccessible* object, const TextOffsets& offsets) {
    ErrorSlot error;
    const gint caret = atspi_text_get_caret_offset(textOf(object), &error);
    if (error.failed() || caret < 0) {
        return std::nullopt;
    }
    return offsets.toUtf16(caret);
}

std::optional<TextRange> selection(AtspiAccessible* object, const TextOffsets& offsets) {
    if (!hasSelection(object)) {
        const std::optional<std::int64_t> at = caret(object, offsets);
        return at ? std::optional<TextRange>(TextRange{*at, 0}) : std::nullopt;
    }
    ErrorSlot error;
    AtspiRange* range = atspi_text_get_selection(textOf(object), 0, &error);
    if (error.failed() || range == nullptr) {
        g_free(range);
        return std::nullopt;
    }
    const TextRange selected = offsets.toUtf16(range->start_offset, range->end_offset);
    g_free(range);
    return selected;
}

bool setSelection(AtspiAccessible* object, const TextOffsets& offsets, TextRange range) {
    const auto start = static_cast<gint>(offsets.fromUtf16(range.location));
    const auto end = static_cast<gint>(offsets.fromUtf16(range.end()));
    ErrorSlot error;
    if (range.length == 0) {
        return atspi_text_set_caret_offset(textOf(object), start, &error) != FALSE &&
               !error.failed();
    }
    ErrorSlot countError;
    const gint selections = atspi_text_get_n_selections(textOf(object), &countError);
    const gboolean set = selections > 0
                             ? atspi_text_set_selection(textOf(object), 0, start, end, &error)
                             : atspi_text_add_selection(textOf(object), start, end, &error);
    return set != FALSE && !error.failed();
}

bool addSelectionUnanswered(AtspiAccessible* object, const TextOffsets& offsets, TextRange range) {
    const AtspiObject* remote = ATSPI_OBJECT(object);
    if (remote->app == nullptr || remote->app->bus_name == nullptr || remote->path == nullptr) {
        return false;
    }
    // The connection libatspi itself speaks to this application on.
    DBusConnection* bus = remote->app->bus != nullptr ? remote->app->bus : atspi_get_a11y_bus();
    DBusMessage* message = dbus_message_new_method_call(remote->app->bus_name, remote->path,
                                                        "org.a11y.atspi.Text", "AddSelection");
    if (bus == nullptr || message == nullptr) {
        if (message != nullptr) {
            dbus_message_unref(message);
        }
        return false;
    }
    auto start = static_cast<dbus_int32_t>(offsets.fromUtf16(range.location));
    auto end = static_cast<dbus_int32_t>(offsets.fromUtf16(range.end()));
    dbus_message_set_no_reply(message, TRUE);
    const bool sent = dbus_message_append_args(message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32,
                                               &end, DBUS_TYPE_INVALID) != FALSE &&
                      dbus_connection_send(bus, message, nullptr) != FALSE;
    dbus_connection_flush(bus);
    dbus_message_unref(message);
    return sent;
}

bool replaceSelection(AtspiAccessible* object, const TextOffsets& offsets,
                      const std::string& utf8) {
    const std::optional<TextRange> selected = selection(object, offsets);
    if (!selected) {
        return false;
    }
    const auto start = static_cast<gint>(offsets.fromUtf16(selected->location));
    const auto end = static_cast<gint>(offsets.fromUtf16(selected->end()));
    AtspiEditableText* editable = ATSPI_EDITABLE_TEXT(object);
    ErrorSlot deleteError;
    if (end > start &&
        (atspi_editable_text_delete_text(editable, start, end, &deleteError) == FALSE ||
         deleteError.failed())) {
        return false;
    }
    ErrorSlot insertError;
    return atspi_editable_text_insert_text(editable, start, utf8.c_str(),
                                           static_cast<gint>(utf8.size()), &insertError) != FALSE &&
           !insertError.failed();
}

std::optional<Rect> bounds(AtspiAccessible* object, const TextOffsets& offsets, TextRange range,
                           Coordinates coordinates) {
    const AtspiCoordType type =
        coordinates == Coordinates::screen ? ATSPI_COORD_TYPE_SCREEN : ATSPI_COORD_TYPE_WINDOW;
    if (range.length > 0) {
        return extents(object, offsets, range, type);
    }
    std::optional<Rect> caret = extents(object, offsets, range, type);
    const std::int64_t before = offsets.characterBefore(range.location);
    // Qt has no rectangle past the last character: the caret stands at the right edge of the
    // character before it, unless that one ends a line.
    if ((!caret || caret->height <= 0) && before < range.location &&
        offsets.text()[static_cast<std::size_t>(before)] != u'\n') {
        if (std::optional<Rect> previous =
                extents(object, offsets, {before, range.location - before}, type)) {
            caret = Rect{previous->maxX(), previous->y, 0, previous->height};
        }
    }
    return caret;
}

}  // namespace tervala::atspi::calls
