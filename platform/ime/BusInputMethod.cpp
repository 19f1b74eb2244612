#include "platform/ime/BusInputMethod.h"

#include <gio/gio.h>

#include <deque>
#include <functional>
#include <mutex>

#include "platform/ime/GlibThread.h"

namespace tervala::ime {

namespace {

// Deadlines of the calls, and how often the current engine is read again.
constexpr int callDeadlineMs = 500;
constexpr unsigned int connectDeadlineMs = 1000;
constexpr unsigned int refreshMs = 500;

bool wasCancelled(const GError* error) {
    return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// Everything below except the engine and its lock is touched on the thread only.
struct BusInputMethod::Worker {
    explicit Worker(InputMethodProtocol protocol) : protocol(std::move(protocol)) {
        thread.post([this] { refresh(); });
        thread.every(refreshMs, [this] { refresh(); });
    }

    ~Worker() {
        thread.post([this] { stop(); });
    }

    void refresh() {
        if (stopping) {
            return;
        }
        // A framework that tells its changes is read until it has answered once; one that is
        // not on its bus is read again once its name is taken.
        if (connection == nullptr) {
            connect();
        } else if (!reading && present && (protocol.changeSignal.empty() || !answered)) {
            read();
        }
    }

    void connect() {
        if (attempt != nullptr) {
            return;
        }
        const std::optional<std::string> address = protocol.busAddress();
        if (!address) {
            return;
        }
        attempt = g_cancellable_new();
        // The handshake runs on GLib's own threads; one that hangs is given up at the deadline.
        GSource* deadline = g_timeout_source_new(connectDeadlineMs);
        g_source_set_callback(
            deadline,
            [](gpointer cancellable) {
                g_cancellable_cancel(G_CANCELLABLE(cancellable));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(attempt), g_object_unref);
        g_source_attach(deadline, thread.context());
        connectDeadline = deadline;
        ++inFlight;
        g_dbus_connection_new_for_address(
            address->c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, attempt, connected, this);
    }

    static void connected(GObject*, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Worker*>(data);
        GError* error = nullptr;
        GDBusConnection* made = g_dbus_connection_new_for_address_finish(result, &error);
        --self->inFlight;
        g_source_destroy(self->connectDeadline);
        g_source_unref(self->connectDeadline);
        self->connectDeadline = nullptr;
        g_clear_object(&self->attempt);
        g_clear_error(&error);
        if (made == nullptr) {
            return;
        }
        if (self->stopping) {
            g_object_unref(made);
            return;
        }
        self->adopt(made);
    }

    void adopt(GDBusConnection* made) {
        connection = made;
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        closedHandler =
            g_signal_connect(connection, "closed",
                             G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
                                 static_cast<Worker*>(data)->drop();
                             }),
                             this);
        if (!protocol.changeSignal.empty()) {
            signalId = g_dbus_connection_signal_subscribe(
                connection, nullptr, protocol.interface.c_str(), protocol.changeSignal.c_str(),
                protocol.path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, changed, this, nullptr);
        }
        ownerSignalId = g_dbus_connection_signal_subscribe(
            connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", protocol.service.c_str(), G_DBUS_SIGNAL_FLAGS_NONE,
            ownerChanged, this, nullptr);
        read();
    }

    // The framework's name taken or let go on its bus: it started, or it quit.
    static void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
            return;
        }
        const gchar* owner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &owner);
        auto* self = static_cast<Worker*>(data);
        self->present = owner != nullptr && *owner != '\0';
        if (!self->present) {
            self->setEngine(std::nullopt);
        } else if (!self->reading) {
            self->read();
        }
    }

    // The connection is gone (closed by the other side, or at the end).
    void drop() {
        if (connection == nullptr) {
            return;
        }
        for (guint* subscription : {&signalId, &ownerSignalId}) {
            if (*subscription != 0) {
                g_dbus_connection_signal_unsubscribe(connection, *subscription);
                *subscription = 0;
            }
        }
        present = true;
        answered = false;
        g_signal_handler_disconnect(connection, closedHandler);
        g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
        g_clear_object(&connection);
        switches.clear();
        setEngine(std::nullopt);
    }

    static void changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
            const gchar* name = nullptr;
            g_variant_get(parameters, "(&s)", &name);
            static_cast<Worker*>(data)->setEngine(
                name != nullptr && *name != '\0' ? std::optional<std::string>(name) : std::nullopt);
        }
    }

    void read() {
        reading = true;
        ++inFlight;
        g_dbus_connection_call(
            connection, protocol.service.c_str(), protocol.path.c_str(),
            protocol.readInterface.c_str(), protocol.readMethod.c_str(), protocol.readParameters(),
            G_VARIANT_TYPE(protocol.readReplyType.c_str()), G_DBUS_CALL_FLAGS_NO_AUTO_START,
            callDeadlineMs, cancellable, wasRead, this);
    }

    static void wasRead(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Worker*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        --self->inFlight;
        self->reading = false;
        if (!wasCancelled(error)) {
            // No engine, no such service, or no answer in time all mean: no input method.
            self->setEngine(reply != nullptr ? self->protocol.engineOfReply(reply) : std::nullopt);
        }
        // An error is an answer too (IBus has no engine while no field has the focus).
        self->answered = !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
            self->present = false;
        }
        if (reply != nullptr) {
            g_variant_unref(reply);
        }
        g_clear_error(&error);
    }

    void switchNext() {
        if (switching || switches.empty() || connection == nullptr || stopping) {
            return;
        }
        const std::string engine = switches.front();
        switches.pop_front();
        switching = true;
        ++inFlight;
        auto* request = new Switch{this, engine};
        g_dbus_connection_call(
            connection, protocol.service.c_str(), protocol.path.c_str(), protocol.interface.c_str(),
            protocol.switchMethod.c_str(), g_variant_new("(s)", engine.c_str()), nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, callDeadlineMs, cancellable, switched, request);
    }

    struct Switch {
        Worker* worker;
        std::string engine;
    };

    static void switched(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Switch> request(static_cast<Switch*>(data));
        Worker* self = request->worker;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        --self->inFlight;
        self->switching = false;
        if (reply != nullptr) {
            self->setEngine(request->engine);
            g_variant_unref(reply);
        } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            // Not read again while it tells its changes: a framework that stopped answering is
            // known by its calls.
            self->setEngine(std::nullopt);
        }
        const bool cancelled = wasCancelled(error);
        g_clear_error(&error);
        if (!cancelled) {
            self->switchNext();
        }
    }

    void setEngine(std::optional<std::string> now) {
        std::function<void()> tell;
        {
            std::lock_guard guard(lock);
            if (engine == now) {
                return;
            }
            engine = std::move(now);
            tell = onChange;
        }
        if (tell) {
            tell();
        }
    }

    // Cancels what is still out and lets it finish, so that no callback outlives the worker.
    void stop() {
        stopping = true;
        g_cancellable_cancel(cancellable);
        if (attempt != nullptr) {
            g_cancellable_cancel(attempt);
        }
        while (inFlight > 0) {
            g_main_context_iteration(thread.context(), TRUE);
        }
        drop();
        g_object_unref(cancellable);
    }

    const InputMethodProtocol protocol;
    GCancellable* cancellable = g_cancellable_new();
    GCancellable* attempt = nullptr;
    GSource* connectDeadline = nullptr;
    GDBusConnection* connection = nullptr;
    gulong closedHandler = 0;
    guint signalId = 0;
    guint ownerSignalId = 0;
    // Whether the framework's name has an owner on its bus, as far as is known.
    bool present = true;
    // Whether the last reading of the engine was answered in time.
    bool answered = false;
    bool reading = false;
    bool switching = false;
    bool stopping = false;
    int inFlight = 0;
    std::deque<std::string> switches;

    mutable std::mutex lock;
    std::optional<std::string> engine;
    std::function<void()> onChange;

    // Last, so that it is joined, after the stop above has run, before the rest goes.
    GlibThread thread;
};

BusInputMethod::BusInputMethod(InputMethodProtocol protocol)
    : worker_(std::make_unique<Worker>(std::move(protocol))) {}

BusInputMethod::~BusInputMethod() = default;

const InputMethodProtocol& BusInputMethod::protocol() const {
    return worker_->protocol;
}

void BusInputMethod::setChangeHandler(std::function<void()> changed) {
    std::lock_guard guard(worker_->lock);
    worker_->onChange = std::move(changed);
}

std::optional<std::string> BusInputMethod::currentEngine() const {
    std::lock_guard guard(worker_->lock);
    return worker_->engine;
}

bool BusInputMethod::isPlainLayout(const std::string& engine) const {
    return engine.starts_with(worker_->protocol.plainPrefix);
}

void BusInputMethod::selectEngine(const std::string& engine) {
    Worker* worker = worker_.get();
    worker->thread.post([worker, engine] {
        worker->switches.push_back(engine);
        worker->switchNext();
    });
}

}  // namespace tervala::ime
