#include "platform/wayland/CommandHotKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/KeyEvent.h"
#include "platform/wayland/WaylandKeyLayouts.h"

namespace tervala::testing {
namespace {

using wayland::CommandHotKeys;
using wayland::XkbKeymap;

// Places on the keyboard, as the core names them.
constexpr std::uint32_t spaceKey = 49;
constexpr std::uint32_t kKey = 40;
constexpr std::uint16_t cKey = 8;
constexpr std::uint16_t vKey = 9;

class CommandHotKeysTest : public ::testing::Test {
protected:
    std::unique_ptr<XkbKeymap> keymap_ = XkbKeymap::fromEnvironment();
};

TEST_F(CommandHotKeysTest, GivesTheLineSwayBindsEachCombinationWith) {
    ASSERT_NE(keymap_, nullptr);
    const CommandHotKeys hotKeys(*keymap_, "/usr/bin/tervala", CommandHotKeys::Syntax::sway);
    const CommandHotKeys plain(*keymap_, "/usr/bin/tervala", CommandHotKeys::Syntax::plain);
    struct Case {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::uint32_t id;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {spaceKey, ModifierMask::command | ModifierMask::option, 1,
         "bindsym Mod4+Mod1+space exec /usr/bin/tervala press quick"},
        {spaceKey, ModifierMask::command | ModifierMask::option | ModifierMask::shift, 2,
         "bindsym Mod4+Mod1+Shift+space exec /usr/bin/tervala press quality"},
        {kKey, ModifierMask::control | ModifierMask::shift, 1,
         "bindsym Ctrl+Shift+k exec /usr/bin/tervala press quick"},
        // A place no Linux keyboard has, and a number no press command names.
        {0x7F, ModifierMask::command, 1, std::nullopt},
        {spaceKey, ModifierMask::command, 3, std::nullopt},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(hotKeys.bindingLine(each.keyCode, each.modifiers, {0, each.id}), each.line)
            << each.keyCode << " " << each.modifiers << " " << each.id;
    }
    // Elsewhere the combination and the command, for the desktop's keyboard settings.
    EXPECT_EQ(plain.bindingLine(spaceKey, ModifierMask::command | ModifierMask::option, {0, 1}),
              "Super+Alt+space: /usr/bin/tervala press quick");
}

TEST_F(CommandHotKeysTest, APressReachesTheHandlerOfTheRegisteredNumberOnly) {
    ASSERT_NE(keymap_, nullptr);
    CommandHotKeys hotKeys(*keymap_, "tervala", CommandHotKeys::Syntax::sway);
    std::vector<std::uint32_t> pressed;
    hotKeys.installEventHandler([&pressed](HotKeys::EventHotKeyID id) {
        pressed.push_back(id.id);
        return 0;
    });
    const HotKeys::Registration quick =
        hotKeys.registerEventHotKey(spaceKey, ModifierMask::command, {7, 1});
    ASSERT_TRUE(quick.ref);

    EXPECT_TRUE(hotKeys.press(*CommandHotKeys::pressedNumber("quick")));
    EXPECT_FALSE(hotKeys.press(*CommandHotKeys::pressedNumber("quality")));
    EXPECT_EQ(CommandHotKeys::pressedNumber("slow"), std::nullopt);
    hotKeys.unregisterEventHotKey(*quick.ref);
    EXPECT_FALSE(hotKeys.press(1));
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
}

// The keys of copy and paste are found, and named, in the keymap the program types with.
TEST_F(CommandHotKeysTest, TheLayoutIsTheKeyboardsOwnKeymap) {
    struct Case {
        const char* layout;
        const char* variant;
        std::u16string atC;
        std::u16string atShiftV;
    };
    for (const Case& each : {Case{"us", "", u"c", u"V"}, Case{"us", "dvorak", u"j", u"K"}}) {
        setenv("XKB_DEFAULT_LAYOUT", each.layout, 1);
        setenv("XKB_DEFAULT_VARIANT", each.variant, 1);
        const wayland::WaylandKeyLayouts layouts(XkbKeymap::fromEnvironment());
        const std::optional<std::string> source = layouts.currentASCIICapableKeyboardLayout();
        ASSERT_TRUE(source);
        EXPECT_EQ(layouts.inputSourceType(*source), InputSources::keyboardLayoutType);
        EXPECT_EQ(layouts.translateKey(*source, cKey, 0), each.atC) << *source;
        EXPECT_EQ(layouts.translateKey(*source, vKey, 0x02), each.atShiftV) << *source;
        EXPECT_EQ(layouts.translateKey("xkb:fr", cKey, 0), std::nullopt);
    }
    unsetenv("XKB_DEFAULT_LAYOUT");
    unsetenv("XKB_DEFAULT_VARIANT");
}

}  // namespace
}  // namespace tervala::testing
