#include "platform/atspi/AtspiAccessibilityPermission.h"

#include <gio/gio.h>

#include "support/Logger.h"

namespace tervala::atspi {

namespace {

constexpr const char* busName = "org.a11y.Bus";
constexpr const char* busPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* enabledProperty = "IsEnabled";
// The session bus answers at once; starting the accessibility bus takes some tens of
// milliseconds.
constexpr int callTimeout = 1000;

// A property call on the accessibility bus's status; absent when the bus is not there.
GVariant* callProperties(const char* method, GVariant* parameters) {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session == nullptr) {
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, busName, busPath, "org.freedesktop.DBus.Properties", method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, callTimeout, nullptr, nullptr);
    g_object_unref(session);
    return reply;
}

bool askEnabled() {
    GVariant* reply =
        callProperties("Get", g_variant_new("(ss)", statusInterface, enabledProperty));
    if (reply == nullptr) {
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool enabled = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                         g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(reply);
    return enabled;
}

// Forgets the kept answer (an std::optional<bool>) when the status may have changed.
void forget(GDBusConnection* /*connection*/, const char* /*sender*/, const char* /*path*/,
            const char* /*interface*/, const char* /*signal*/, GVariant* /*parameters*/,
            void* kept) {
    static_cast<std::optional<bool>*>(kept)->reset();
}

}  // namespace

class AtspiAccessibilityPermission::StatusWatch {
public:
    explicit StatusWatch(std::optional<bool>& kept)
        : session_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (session_ == nullptr) {
            return;
        }
        statusSignal_ = g_dbus_connection_signal_subscribe(
            session_, busName, "org.freedesktop.DBus.Properties", "PropertiesChanged", busPath,
            statusInterface, G_DBUS_SIGNAL_FLAGS_NONE, forget, &kept, nullptr);
        ownerSignal_ = g_dbus_connection_signal_subscribe(
            session_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", busName, G_DBUS_SIGNAL_FLAGS_NONE, forget, &kept, nullptr);
    }
    StatusWatch(const StatusWatch&) = delete;
    StatusWatch& operator=(const StatusWatch&) = delete;
    ~StatusWatch() {
        if (session_ == nullptr) {
            return;
        }
        for (const unsigned subscription : {statusSignal_, ownerSignal_}) {
            if (subscription != 0) {
                g_dbus_connection_signal_unsubscribe(session_, subscription);
            }
        }
        g_object_unref(session_);
    }

    bool isHeard() const { return statusSignal_ != 0 && ownerSignal_ != 0; }

private:
    GDBusConnection* session_;
    unsigned statusSignal_ = 0;
    unsigned ownerSignal_ = 0;
};

AtspiAccessibilityPermission::AtspiAccessibilityPermission(UnseenApplications unseenApplications)
    : unseenApplications_(std::move(unseenApplications)),
      watch_(std::make_unique<StatusWatch>(enabled_)) {}

AtspiAccessibilityPermission::~AtspiAccessibilityPermission() = default;

std::string AtspiAccessibilityPermission::unseenNames() const {
    const std::vector<std::string> names =
        unseenApplications_ ? unseenApplications_() : std::vector<std::string>{};
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined.empty() ? "none running" : joined;
}

bool AtspiAccessibilityPermission::isProcessTrusted() const {
    if (enabled_) {
        return *enabled_;
    }
    const bool enabled = askEnabled();
    if (watch_->isHeard()) {
        enabled_ = enabled;
    }
    return enabled;
}

bool AtspiAccessibilityPermission::isProcessTrustedWithPrompt() {
    if (isProcessTrusted()) {
        return true;
    }
    GVariant* reply = callProperties("Set", g_variant_new("(ssv)", statusInterface, enabledProperty,
                                                          g_variant_new_boolean(TRUE)));
    if (reply == nullptr) {
        appLog().error("the accessibility bus could not be switched on");
        return false;
    }
    g_variant_unref(reply);
    enabled_.reset();
    appLog().log(
        "accessibility switched on; programs started before now (Qt, Chromium) must be "
        "started again to be seen: %{public}s",
        unseenNames());
    return isProcessTrusted();
}

}  // namespace tervala::atspi
