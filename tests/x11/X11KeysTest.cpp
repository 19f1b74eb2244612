#include <gtest/gtest.h>

#include <atomic>

#include <cstdlib>

#include "Tervala/run/CommandKeys.h"
#include "e2e/FieldApp.h"
#include "e2e/ThreadLoop.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyEventPoster.h"
#include "platform/x11/X11KeyLayouts.h"
#include "platform/x11/X11SecureInput.h"
#include "testing/CaseName.h"

// Last, with the macros that clash with the ports and GoogleTest taken back.
#include <X11/XKBlib.h>
#undef None
#undef Status

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;
using namespace tervala::x11;

constexpr std::uint16_t kKey = 40;
constexpr std::uint32_t controlOption = 0x1000 | 0x0800;
constexpr HotKeys::EventHotKeyID shortcutId{0x74727661, 1};

class X11KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            GTEST_SKIP() << "no X display (the desktop tests run under tests/e2e/harness.sh)";
        }
        poster = X11KeyEventPoster::open(X11Connection::open());
        ASSERT_TRUE(poster) << "the X server has no XTest";
    }
    void TearDown() override {
        if (layoutChanged) {
            std::system("setxkbmap -layout us");
        }
    }

    void press(std::uint16_t keyCode, std::uint64_t flags = 0) {
        for (const bool down : {true, false}) {
            std::optional<KeyEvent> event = poster->createKeyboardEvent(keyCode, down);
            ASSERT_TRUE(event);
            event->flags = flags;
            poster->postAtSessionTap(*event);
        }
    }

    // The key that types character in the current layout, as the core looks it up.
    std::optional<std::uint16_t> keyTyping(char16_t character) {
        const std::optional<std::string> layout = layouts.currentASCIICapableKeyboardLayout();
        for (std::uint16_t key = 0; layout && key < 128; ++key) {
            if (layouts.translateKey(*layout, key, 0) == std::u16string(1, character)) {
                return key;
            }
        }
        return std::nullopt;
    }

    void useDvorak() {
        if (std::system("command -v setxkbmap >/dev/null") != 0) {
            GTEST_SKIP() << "setxkbmap is not installed (x11-xkb-utils)";
        }
        ASSERT_EQ(std::system("setxkbmap -layout us -variant dvorak"), 0);
        layoutChanged = true;
    }

    ThreadLoop loop;
    std::unique_ptr<X11KeyEventPoster> poster;
    X11KeyLayouts layouts{X11Connection::open()};
    bool layoutChanged = false;
};

TEST_F(X11KeysTest, AShortcutIsGrabbedWithEveryLockStateAndTakenOnceOnly) {
    X11HotKeys hotKeys(loop, X11Connection::open());
    int presses = 0;
    hotKeys.installEventHandler([&](HotKeys::EventHotKeyID id) {
        EXPECT_EQ(id, shortcutId);
        ++presses;
        return 0;
    });
    const HotKeys::Registration mine = hotKeys.registerEventHotKey(kKey, controlOption, shortcutId);
    ASSERT_EQ(mine.status, 0);

    X11HotKeys other(loop, X11Connection::open());
    EXPECT_EQ(other.registerEventHotKey(kKey, controlOption, shortcutId).status,
              HotKeys::eventHotKeyExistsErr);

    press(kKey, EventFlags::control | EventFlags::option);
    ASSERT_TRUE(loop.runUntil([&] { return presses == 1; }, 3s));

    // Num Lock on is one more modifier to X11; the shortcut must still arrive.
    const std::unique_ptr<X11Connection> raw = X11Connection::open();
    XkbLockModifiers(raw->display(), XkbUseCoreKbd, Mod2Mask, Mod2Mask);
    XSync(raw->display(), False);
    press(kKey, EventFlags::control | EventFlags::option);
    EXPECT_TRUE(loop.runUntil([&] { return presses == 2; }, 3s));
    XkbLockModifiers(raw->display(), XkbUseCoreKbd, Mod2Mask, 0);
    XSync(raw->display(), False);

    ASSERT_EQ(hotKeys.unregisterEventHotKey(*mine.ref), 0);
    EXPECT_EQ(other.registerEventHotKey(kKey, controlOption, shortcutId).status, 0);
}

// While a grabbed key is down the program holds the keyboard and the application in front sees
// its window lose the focus; the press counts once the key is up and the focus is back.
TEST_F(X11KeysTest, AShortcutCountsOnceWhenItsKeyGoesUp) {
    X11HotKeys hotKeys(loop, X11Connection::open());
    std::vector<std::uint32_t> presses;
    hotKeys.installEventHandler([&](HotKeys::EventHotKeyID id) {
        presses.push_back(id.id);
        return 0;
    });
    constexpr std::uint16_t otherKey = 37;
    ASSERT_EQ(hotKeys.registerEventHotKey(kKey, controlOption, shortcutId).status, 0);
    ASSERT_EQ(
        hotKeys.registerEventHotKey(otherKey, controlOption, {shortcutId.signature, 2}).status, 0);
    const auto post = [&](std::uint16_t keyCode, bool down) {
        std::optional<KeyEvent> event = poster->createKeyboardEvent(keyCode, down);
        ASSERT_TRUE(event);
        event->flags = EventFlags::control | EventFlags::option;
        poster->postAtSessionTap(*event);
    };

    // Held long enough to repeat; the other shortcut, pressed meanwhile, arrives after it.
    for (int repeat = 0; repeat < 3; ++repeat) {
        post(kKey, true);
    }
    press(otherKey, EventFlags::control | EventFlags::option);
    ASSERT_TRUE(loop.runUntil([&] { return !presses.empty(); }, 3s));
    EXPECT_EQ(presses, std::vector<std::uint32_t>{2});
    post(kKey, false);
    ASSERT_TRUE(loop.runUntil([&] { return presses.size() >= 2; }, 3s));
    EXPECT_EQ(presses, (std::vector<std::uint32_t>{2, 1}));
}

TEST_F(X11KeysTest, AShortcutKeepsItsPlaceWhenTheLayoutChangesAndTheLayoutNamesIt) {
    X11HotKeys hotKeys(loop, X11Connection::open());
    int presses = 0;
    hotKeys.installEventHandler([&](HotKeys::EventHotKeyID /*id*/) {
        ++presses;
        return 0;
    });
    ASSERT_EQ(hotKeys.registerEventHotKey(kKey, controlOption, shortcutId).status, 0);
    useDvorak();
    // Recorded at the US layout's k, the shortcut is still there, and Dvorak types t at it.
    press(kKey, EventFlags::control | EventFlags::option);
    EXPECT_TRUE(loop.runUntil([&] { return presses == 1; }, 3s));
    const std::optional<std::string> layout = layouts.currentASCIICapableKeyboardLayout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layouts.translateKey(*layout, kKey, 0), u"t");
}

// The tool tip names the shortcuts in the layout of the moment: a new keymap, and another of its
// layouts chosen, are told as they happen.
TEST_F(X11KeysTest, ANewKeymapAndAnotherLayoutChosenAreTold) {
    std::atomic<int> told{0};
    layouts.setChangeHandler([&] { ++told; });
    useDvorak();
    EXPECT_TRUE(loop.runUntil([&] { return told > 0; }, 3s));

    ASSERT_EQ(std::system("setxkbmap -layout us,de"), 0);
    ASSERT_TRUE(loop.runUntil([&] { return layouts.layouts().size() == 2; }, 3s));
    const int before = told;
    layouts.selectInputSource("xkb:de");
    EXPECT_TRUE(loop.runUntil([&] { return told > before; }, 3s));
    EXPECT_EQ(layouts.currentKeyboardInputSource(), "xkb:de");
}

struct LayoutCase {
    std::string name;
    bool dvorak;
    std::uint16_t copyKey;
};

class X11TypingTest : public X11KeysTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(X11TypingTest, KeysFoundByTheirLetterTypeItIntoAField) {
    if (const std::optional<std::string> why = FieldApp::whyUnavailable()) {
        GTEST_SKIP() << *why;
    }
    if (GetParam().dvorak) {
        useDvorak();
    }
    EXPECT_EQ(CommandKeys::current(layouts).copy, GetParam().copyKey);
    FieldApp app(FieldApp::Kind::entry, "", 0);
    ASSERT_TRUE(app.waitUntilReady(10s));
    for (const char16_t letter : std::u16string(u"vim")) {
        const std::optional<std::uint16_t> key = keyTyping(letter);
        ASSERT_TRUE(key);
        press(*key);
    }
    press(*keyTyping(u'c'), EventFlags::shift);
    EXPECT_TRUE(app.waitForText("vimC", 5s)) << ::testing::PrintToString(app.reported());
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11TypingTest,
                         ::testing::Values(LayoutCase{"Us", false, 8},
                                           // Dvorak's c is at the US layout's i.
                                           LayoutCase{"Dvorak", true, 34}),
                         CaseName{});

TEST_F(X11KeysTest, AnotherClientHoldingTheKeyboardIsSecureInput) {
    X11SecureInput secure(X11Connection::open());
    EXPECT_FALSE(secure.isSecureEventInputEnabled());
    const std::unique_ptr<X11Connection> prompt = X11Connection::open();
    ASSERT_EQ(XGrabKeyboard(prompt->display(), prompt->root(), False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              GrabSuccess);
    EXPECT_TRUE(secure.isSecureEventInputEnabled());
    XUngrabKeyboard(prompt->display(), CurrentTime);
    XSync(prompt->display(), False);
    EXPECT_FALSE(secure.isSecureEventInputEnabled());
}

}  // namespace
}  // namespace tervala::testing
