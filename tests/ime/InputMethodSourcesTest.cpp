#include "platform/ime/InputMethodSources.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ime/GlibThread.h"
#include "platform/sim/SimInputSources.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;
using ime::BusInputMethod;
using ime::InputMethodProtocol;
using ime::InputMethodSources;
using sim::SimInputSources;

std::optional<std::string> sessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr ? std::optional<std::string>(address) : std::nullopt;
}

bool until(const std::function<bool()>& done, std::chrono::milliseconds deadline = 3s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A framework's service on the session bus, answering its engine calls as IBus or fcitx5 do,
// until it is told to stop answering (as a stopped daemon does).
class FakeInputMethod {
public:
    FakeInputMethod(InputMethodProtocol protocol, std::string engine)
        : protocol_(std::move(protocol)), engine_(std::move(engine)) {
        std::mutex started;
        std::unique_lock lock(started);
        std::condition_variable ready;
        bool done = false;
        thread_.post([&] {
            start();
            std::lock_guard guard(started);
            done = true;
            ready.notify_all();
        });
        ready.wait(lock, [&] { return done; });
    }

    ~FakeInputMethod() {
        answer();
        thread_.post([this] {
            g_dbus_connection_unregister_object(bus_, registration_);
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        });
    }

    std::vector<std::string> switches() {
        std::lock_guard guard(lock_);
        return switches_;
    }

    // The user picks another engine in the framework's own menu.
    void userSwitches(std::string engine) {
        thread_.post([this, engine = std::move(engine)] {
            std::lock_guard guard(lock_);
            engine_ = engine;
            tellEngine(bus_);
        });
    }

    void stopAnswering() {
        std::lock_guard guard(lock_);
        answering_ = false;
        thread_.post([this] {
            std::unique_lock wait(lock_);
            changed_.wait(wait, [this] { return answering_; });
        });
    }

private:
    void answer() {
        std::lock_guard guard(lock_);
        answering_ = true;
        changed_.notify_all();
    }

    void start() {
        bus_ = g_dbus_connection_new_for_address_sync(
            sessionBus()->c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        const bool ibus = !protocol_.changeSignal.empty();
        const std::string xml =
            "<node><interface name='" + protocol_.interface + "'>" +
            (ibus ? "<method name='SetGlobalEngine'><arg type='s' direction='in'/></method>"
                    "<property name='GlobalEngine' type='v' access='read'/>"
                    "<signal name='GlobalEngineChanged'><arg type='s'/></signal>"
                  : "<method name='CurrentInputMethod'><arg type='s' direction='out'/></method>"
                    "<method name='SetCurrentIM'><arg type='s' direction='in'/></method>") +
            "</interface></node>";
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable{called, engineProperty, nullptr, {}};
        registration_ = g_dbus_connection_register_object(
            bus_, protocol_.path.c_str(), node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* owned = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", protocol_.service.c_str(), 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        g_variant_unref(owned);
    }

    static void called(GDBusConnection* bus, const gchar*, const gchar* /*path*/,
                       const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeInputMethod*>(data);
        std::lock_guard guard(self->lock_);
        if (method == self->protocol_.readMethod) {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(s)", self->engine_.c_str()));
            return;
        }
        const gchar* engine = nullptr;
        g_variant_get(parameters, "(&s)", &engine);
        self->engine_ = engine;
        self->switches_.emplace_back(engine);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        self->tellEngine(bus);
    }

    // Under the lock: the framework's change signal, where it has one.
    void tellEngine(GDBusConnection* bus) {
        if (!protocol_.changeSignal.empty()) {
            g_dbus_connection_emit_signal(
                bus, nullptr, protocol_.path.c_str(), protocol_.interface.c_str(),
                protocol_.changeSignal.c_str(), g_variant_new("(s)", engine_.c_str()), nullptr);
        }
    }

    // IBus's engine description: its type name, attachments, then the engine's name.
    static GVariant* engineProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar*, GError**, gpointer data) {
        auto* self = static_cast<FakeInputMethod*>(data);
        std::lock_guard guard(self->lock_);
        return g_variant_new("v", g_variant_new("(sa{sv}ss)", "IBusEngineDesc", nullptr,
                                                self->engine_.c_str(), "Hangul"));
    }

    InputMethodProtocol protocol_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool answering_ = true;
    std::string engine_;
    std::vector<std::string> switches_;
    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    ime::GlibThread thread_;
};

struct FrameworkCase {
    const char* name;
    InputMethodProtocol (*protocol)();
    // What a composing engine is to the core: IBus's have committed at the press's grab.
    const char* hangulType;
};

class InputMethodSourcesTest : public ::testing::TestWithParam<FrameworkCase> {
protected:
    void SetUp() override {
        if (!sessionBus()) {
            GTEST_SKIP() << "no session bus (the desktop harness gives one)";
        }
        protocol_ = GetParam().protocol();
        protocol_.busAddress = sessionBus;
        // A Dvorak keyboard, to tell the keyboard's layout from the engine's name.
        layouts_.current = SimInputSources::dvorak;
        layouts_.asciiCapableLayout = SimInputSources::dvorak;
    }

    std::unique_ptr<InputMethodSources> sources() {
        std::vector<std::unique_ptr<BusInputMethod>> inputMethods;
        inputMethods.push_back(std::make_unique<BusInputMethod>(protocol_));
        return std::make_unique<InputMethodSources>(layouts_, std::move(inputMethods));
    }

    std::string source(const std::string& engine) const { return protocol_.name + ":" + engine; }

    InputMethodProtocol protocol_;
    SimInputSources layouts_;
};

TEST_P(InputMethodSourcesTest, AComposingEngineIsSwitchedThroughThePlainLayoutAndBackInOrder) {
    auto fake = std::make_unique<FakeInputMethod>(protocol_, "hangul");
    std::unique_ptr<InputMethodSources> sources = this->sources();
    ASSERT_TRUE(until([&] { return sources->currentKeyboardInputSource() == source("hangul"); }))
        << sources->currentKeyboardInputSource().value_or("(none)");
    EXPECT_EQ(sources->inputSourceType(source("hangul")), GetParam().hangulType);
    const std::optional<std::string> plain = sources->currentASCIICapableKeyboardLayout();
    EXPECT_EQ(plain, source(protocol_.plainEngine));
    EXPECT_EQ(sources->inputSourceType(*plain), InputSources::keyboardLayoutType);
    // The C key's place types what the keyboard's layout gives it, whatever the engine.
    EXPECT_EQ(sources->translateKey(*plain, 8, 0), u"j");

    sources->selectInputSource(*plain);
    sources->selectInputSource(source("hangul"));
    EXPECT_TRUE(until([&] { return fake->switches().size() == 2; }));
    EXPECT_EQ(fake->switches(), (std::vector<std::string>{protocol_.plainEngine, "hangul"}));
    EXPECT_TRUE(layouts_.selections.empty());
}

// What the user switches to, and the framework's coming and going, are told as they happen: the
// tool tip names the shortcuts again from them.
TEST_P(InputMethodSourcesTest, ChangesAreToldAsTheUserSwitchesAndAsTheFrameworkComesAndGoes) {
    std::atomic<int> told{0};
    std::unique_ptr<InputMethodSources> sources = this->sources();
    sources->setChangeHandler([&] { ++told; });
    // Started after the program, it is found once it takes its name.
    auto fake = std::make_unique<FakeInputMethod>(protocol_, "hangul");
    ASSERT_TRUE(until([&] { return sources->currentKeyboardInputSource() == source("hangul"); }));
    EXPECT_TRUE(until([&] { return told > 0; }));

    int before = told;
    fake->userSwitches(protocol_.plainEngine);
    EXPECT_TRUE(until(
        [&] { return sources->currentKeyboardInputSource() == source(protocol_.plainEngine); }));
    EXPECT_GT(told, before);

    before = told;
    fake.reset();
    EXPECT_TRUE(
        until([&] { return sources->currentKeyboardInputSource() == SimInputSources::dvorak; }));
    EXPECT_GT(told, before);
}

TEST_P(InputMethodSourcesTest, AFrameworkThatStopsAnsweringOrGoesAwayLeavesTheLayoutsAndNoWait) {
    auto fake = std::make_unique<FakeInputMethod>(protocol_, "hangul");
    std::unique_ptr<InputMethodSources> sources = this->sources();
    ASSERT_TRUE(until([&] { return sources->currentKeyboardInputSource() == source("hangul"); }));

    fake->stopAnswering();
    std::chrono::steady_clock::duration longest{};
    const auto timed = [&](const std::function<void()>& ask) {
        const auto start = std::chrono::steady_clock::now();
        ask();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    };
    timed([&] { sources->selectInputSource(source(protocol_.plainEngine)); });
    std::optional<std::string> current;
    EXPECT_TRUE(until([&] {
        timed([&] { current = sources->currentKeyboardInputSource(); });
        return current == SimInputSources::dvorak;
    }));
    EXPECT_LT(longest, 50ms);

    fake.reset();
    sources->selectInputSource(SimInputSources::us);
    EXPECT_TRUE(
        until([&] { return sources->currentKeyboardInputSource() == SimInputSources::us; }));
    EXPECT_EQ(layouts_.selections, (std::vector<std::string>{SimInputSources::us}));
}

// A bus that takes the connection and never says a word, as a stopped daemon's socket does.
TEST(InputMethodSourcesSilentBusTest, AHandshakeThatNeverEndsIsGivenUpAndHoldsNothingUp) {
    const std::string path = ::testing::TempDir() + "silent-bus-" + std::to_string(getpid());
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    unlink(path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listening, 8), 0);

    InputMethodProtocol protocol = InputMethodProtocol::ibus();
    protocol.busAddress = [path] { return std::optional<std::string>("unix:path=" + path); };
    SimInputSources layouts;
    auto sources = std::make_unique<InputMethodSources>(layouts, [&] {
        std::vector<std::unique_ptr<BusInputMethod>> inputMethods;
        inputMethods.push_back(std::make_unique<BusInputMethod>(protocol));
        return inputMethods;
    }());
    // The first handshake given up at its deadline, a second is tried; the sources go during it.
    std::vector<int> taken;
    while (taken.size() < 2) {
        pollfd waiting{listening, POLLIN, 0};
        if (poll(&waiting, 1, 3000) != 1) {
            break;
        }
        taken.push_back(accept(listening, nullptr, nullptr));
    }
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(sources->currentKeyboardInputSource(), SimInputSources::us);
    const auto start = std::chrono::steady_clock::now();
    sources.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    for (int connection : taken) {
        close(connection);
    }
    close(listening);
    unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Frameworks, InputMethodSourcesTest,
                         ::testing::Values(FrameworkCase{"ibus", InputMethodProtocol::ibus,
                                                         InputSources::keyboardLayoutType},
                                           FrameworkCase{"fcitx5", InputMethodProtocol::fcitx5,
                                                         InputMethodSources::inputModeType}),
                         CaseName());

}  // namespace
}  // namespace tervala::testing
