#include "platform/wayland/VirtualKeyboardPoster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/wayland/SeatKeymap.h"

namespace tervala::testing {
namespace {

using wayland::SeatKeymap;
using wayland::VirtualKeyboardPoster;
using wayland::WaylandConnection;
using wayland::XkbKeymap;

constexpr std::uint16_t spaceKey = 49;

std::unique_ptr<XkbKeymap> layout(const char* name) {
    setenv("XKB_DEFAULT_LAYOUT", name, 1);  // NOLINT(concurrency-mt-unsafe): before any thread
    std::unique_ptr<XkbKeymap> keymap = XkbKeymap::fromEnvironment();
    unsetenv("XKB_DEFAULT_LAYOUT");  // NOLINT(concurrency-mt-unsafe)
    return keymap;
}

// Whether another client is handed the named layout, as the field's program is with the keys.
bool handed(const XkbKeymap& seen, const std::string& name) {
    for (int tries = 0; tries < 50 && seen.layoutName() != name; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return seen.layoutName() == name;
}

void tap(VirtualKeyboardPoster& poster) {
    for (const bool down : {true, false}) {
        poster.postAtSessionTap(*poster.createKeyboardEvent(spaceKey, down));
    }
}

// A layout switched in the desktop's settings reaches the keymap the program types in; the
// compositor must be handed it with the next key, or copy and paste land on other letters.
TEST(VirtualKeyboardPosterTest, TheNextKeyAfterALayoutSwitchGoesInTheNewKeymap) {
    if (std::getenv("WAYLAND_DISPLAY") == nullptr) {  // NOLINT(concurrency-mt-unsafe)
        GTEST_SKIP() << "no Wayland compositor";
    }
    std::unique_ptr<XkbKeymap> typedIn = layout("us");
    std::unique_ptr<XkbKeymap> switched = layout("de");
    std::unique_ptr<XkbKeymap> seen = layout("us");
    ASSERT_TRUE(typedIn && switched && seen);
    std::unique_ptr<VirtualKeyboardPoster> poster =
        VirtualKeyboardPoster::open(WaylandConnection::open(), *typedIn);
    std::unique_ptr<SeatKeymap> other = SeatKeymap::open(WaylandConnection::open(), *seen);
    if (!poster || !other) {
        GTEST_SKIP() << "the compositor offers no virtual keyboard or no seat keyboard";
    }
    tap(*poster);
    ASSERT_TRUE(handed(*seen, "English (US)")) << seen->layoutName();

    ASSERT_TRUE(typedIn->replace(switched->text()));
    ASSERT_EQ(typedIn->layoutName(), "German");
    tap(*poster);
    EXPECT_TRUE(handed(*seen, "German")) << seen->layoutName();
}

}  // namespace
}  // namespace tervala::testing
