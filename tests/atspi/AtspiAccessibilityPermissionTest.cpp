#include "platform/atspi/AtspiAccessibilityPermission.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "e2e/FieldApp.h"

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;
using atspi::AtspiAccessibilityPermission;

// Switches the accessibility bus as another program (the desktop's settings) would.
bool switchAccessibility(bool on) {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session == nullptr) {
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    g_object_unref(session);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    return reply != nullptr;
}

// Turns the main GLib context, where the status's signals arrive, until holds() or time is up.
bool eventually(const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// The answer is kept between questions, yet follows the switch made elsewhere.
TEST(AtspiAccessibilityPermissionTest, FollowsTheSwitchMadeByAnotherProgram) {
    if (const std::optional<std::string> why = FieldApp::whyUnavailable()) {
        GTEST_SKIP() << *why;
    }
    AtspiAccessibilityPermission permission;
    ASSERT_TRUE(permission.isProcessTrusted()) << "the harness switches accessibility on";

    ASSERT_TRUE(switchAccessibility(false));
    EXPECT_TRUE(eventually([&] { return !permission.isProcessTrusted(); }));
    ASSERT_TRUE(switchAccessibility(true));
    EXPECT_TRUE(eventually([&] { return permission.isProcessTrusted(); }));
}

}  // namespace
}  // namespace tervala::testing
