/*
 * Checks how a Shortcut is stored, named, judged as reserved and converted to and from key event
 * flags, under macOS and Linux conventions. The modifier mask runs through it all: 0x100 is
 * Command or Super, 0x200 Shift, 0x800 Option or Alt and 0x1000 Control, and they add up, so 0xA00
 * is Option plus Shift. Reading goes from the defaults through JSON to a Shortcut and ends at the
 * desktop's built-in one when the stored value does not fit. Key names and reserved keys also
 * depend on the keyboard layout, which SimInputSources supplies.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tervala/shortcuts/Shortcut.h"
#include "platform/sim/SimInputSources.h"
#include "support/MemoryDefaults.h"
#include "testing/CaseName.h"

using tervala::dataOf;
using tervala::DesktopConventions;
namespace EventFlags = tervala::EventFlags;
using tervala::KeyEvent;
using tervala::MemoryDefaults;
using tervala::Shortcut;
using tervala::sim::SimInputSources;
using Slot = tervala::Shortcut::Slot;

namespace {

constexpr std::uint32_t tab = 48;
constexpr std::uint32_t space = 49;

// The function-local static is built once, on first use, so the returned reference stays valid
// from test to test.
const DesktopConventions& mac() {
    static const DesktopConventions conventions = DesktopConventions::macOS();
    return conventions;
}

const DesktopConventions& linuxDesktop() {
    static const DesktopConventions conventions = DesktopConventions::linuxDesktop();
    return conventions;
}

TEST(Shortcut, EmptyDefaultsGiveTheBuiltInShortcuts) {
    MemoryDefaults defaults;
    SimInputSources layouts;
    EXPECT_EQ(Shortcut::stored(Slot::quick, defaults, mac()), (Shortcut{tab, 0x800}));
    EXPECT_EQ(Shortcut::stored(Slot::quality, defaults, mac()), (Shortcut{tab, 0xA00}));
    EXPECT_EQ(Shortcut::stored(Slot::quick, defaults, mac()).displayString(mac(), layouts), "⌥Tab");
    EXPECT_EQ(Shortcut::stored(Slot::quality, defaults, mac()).displayString(mac(), layouts),
              "⌥⇧Tab");
}

TEST(Shortcut, LinuxDefaultsAvoidTheWindowSwitcher) {
    MemoryDefaults defaults;
    SimInputSources layouts;
    const Shortcut quick = Shortcut::stored(Slot::quick, defaults, linuxDesktop());
    const Shortcut quality = Shortcut::stored(Slot::quality, defaults, linuxDesktop());
    // 0x900 is Option (0x800) plus Command (0x100), shown on Linux as Super+Alt. Quality adds
    // Shift (0x200) and becomes 0xB00.
    EXPECT_EQ(quick, (Shortcut{space, 0x900}));
    EXPECT_EQ(quality, (Shortcut{space, 0xB00}));
    EXPECT_EQ(quick.displayString(linuxDesktop(), layouts), "Super+Alt+Space");
    EXPECT_EQ(quality.displayString(linuxDesktop(), layouts), "Super+Alt+Shift+Space");
}

TEST(Shortcut, SlotsFromRawValues) {
    EXPECT_EQ(Shortcut::slot(1), Slot::quick);
    EXPECT_EQ(Shortcut::slot(2), Slot::quality);
    // The numbers on either side of the valid range give no slot instead of the nearest one.
    EXPECT_EQ(Shortcut::slot(0), std::nullopt);
    EXPECT_EQ(Shortcut::slot(3), std::nullopt);
}

TEST(Shortcut, SaveWritesJsonDataAndLeavesTheOtherSlot) {
    MemoryDefaults defaults;
    Shortcut::save({8, 0x1100}, Slot::quality, defaults);
    // The mask is written in decimal: 0x1100 is 4096 + 256 = 4352, Control plus Command.
    EXPECT_EQ(defaults.data("shortcutQuality"), dataOf(R"({"keyCode":8,"modifiers":4352})"));
    EXPECT_EQ(Shortcut::stored(Slot::quality, defaults, mac()), (Shortcut{8, 0x1100}));
    // The slots have separate keys, so saving quality creates no entry for quick, which still
    // reads as its default.
    EXPECT_FALSE(defaults.object("shortcut"));
    EXPECT_EQ(Shortcut::stored(Slot::quick, defaults, mac()),
              Shortcut::defaultShortcut(Slot::quick, mac()));
}

struct StoredCase {
    const char* name;
    std::optional<std::string> json;   // stored as data; absent: stored as a string
    std::optional<Shortcut> expected;  // absent: the default
};

class StoredValue : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredValue, ReadsOrFallsBackToTheDefault) {
    const StoredCase& c = GetParam();
    MemoryDefaults defaults;
    if (c.json) {
        defaults.set("shortcut", dataOf(*c.json));
    } else {
        // As data this text would read as Command+C, so getting the default shows that a value of
        // the string type is not parsed.
        defaults.set("shortcut", std::string(R"({"keyCode":8,"modifiers":256})"));
    }
    EXPECT_EQ(Shortcut::stored(Slot::quick, defaults, mac()),
              c.expected.value_or(Shortcut::defaultShortcut(Slot::quick, mac())));
}

// Rejection is all or nothing: one bad member sends the whole shortcut to the default. Both
// numbers must be whole and fit 32 bits, so 4294967295 is read and 4294967296 is not. Unknown bits
// survive: 65793 is 65536 + 256 + 1, of which 256 is Command. The invalid byte in NotUtf8 sits in
// an unrelated member and still spoils the value; that row is an ordinary literal because a raw
// string would not turn \xff into a byte.
INSTANTIATE_TEST_SUITE_P(
    , StoredValue,
    testing::Values(
        StoredCase{"Plain", R"({"keyCode":8,"modifiers":256})", Shortcut{8, 256}},
        StoredCase{"MembersInAnotherOrderOthersIgnored",
                   R"( {"extra":[1],"modifiers":6144,"keyCode":49} )", Shortcut{49, 6144}},
        StoredCase{"UnknownMaskBitsAreKept", R"({"keyCode":8,"modifiers":65793})",
                   Shortcut{8, 65793}},
        StoredCase{"LargestValues", R"({"keyCode":4294967295,"modifiers":4294967295})",
                   Shortcut{4294967295u, 4294967295u}},
        StoredCase{"JsonTextStoredAsAString", std::nullopt, std::nullopt},
        StoredCase{"MissingMember", R"({"keyCode":8})", std::nullopt},
        StoredCase{"Negative", R"({"keyCode":8,"modifiers":-1})", std::nullopt},
        StoredCase{"Above32Bits", R"({"keyCode":8,"modifiers":4294967296})", std::nullopt},
        StoredCase{"Beyond64Bits", R"({"keyCode":8,"modifiers":1e30})", std::nullopt},
        StoredCase{"Fraction", R"({"keyCode":8.5,"modifiers":256})", std::nullopt},
        StoredCase{"StringMember", R"({"keyCode":"8","modifiers":256})", std::nullopt},
        StoredCase{"BooleanMember", R"({"keyCode":true,"modifiers":256})", std::nullopt},
        StoredCase{"NotAnObject", R"([8,256])", std::nullopt},
        StoredCase{"BrokenJson", R"({"keyCode":8,"modifiers":)", std::nullopt},
        StoredCase{"NotUtf8", "{\"keyCode\":8,\"modifiers\":256,\"x\":\"\xff\"}", std::nullopt},
        StoredCase{"Empty", "", std::nullopt}),
    tervala::testing::CaseName());

// One row holds the macOS pair and the Linux pair of texts for a single shortcut.
struct TextCase {
    Shortcut shortcut;
    const char* display;
    const char* spoken;
    const char* linuxDisplay;
    const char* linuxSpoken;
};

TEST(Shortcut, TextsNameModifiersInTheDesktopsFixedOrder) {
    SimInputSources layouts;
    // The order belongs to the desktop, not to the bits: 0x1B00 reads Control, Option, Shift,
    // Command on macOS but Super, Ctrl, Alt, Shift on Linux. A mask bit outside these four leaves
    // no trace in the text. A key without a name shows its number, as 115 does on macOS where
    // Linux says Home.
    const TextCase cases[] = {
        {{tab, 0x800}, "⌥Tab", "Option(⌥) + Tab", "Alt+Tab", "Alt + Tab"},
        {{tab, 0xA00}, "⌥⇧Tab", "Option(⌥) + Shift(⇧) + Tab", "Alt+Shift+Tab", "Alt + Shift + Tab"},
        {{space, 0x1B00},
         "⌃⌥⇧⌘Space",
         "Control(⌃) + Option(⌥) + Shift(⇧) + Command(⌘) + Space",
         "Super+Ctrl+Alt+Shift+Space",
         "Super + Ctrl + Alt + Shift + Space"},
        {{8, 0x100}, "⌘C", "Command(⌘) + C", "Super+C", "Super + C"},
        {{96, 0}, "F5", "F5", "F5", "F5"},
        {{51, 0x1000}, "⌃⌫", "Control(⌃) + ⌫", "Ctrl+Backspace", "Ctrl + Backspace"},
        {{115, 0x200}, "⇧키 115", "Shift(⇧) + 키 115", "Shift+Home", "Shift + Home"},
        {{8, 0x10100}, "⌘C", "Command(⌘) + C", "Super+C", "Super + C"},  // a foreign bit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortcut.displayString(mac(), layouts), c.display);
        EXPECT_EQ(c.shortcut.spokenString(mac(), layouts), c.spoken);
        EXPECT_EQ(c.shortcut.displayString(linuxDesktop(), layouts), c.linuxDisplay);
        EXPECT_EQ(c.shortcut.spokenString(linuxDesktop(), layouts), c.linuxSpoken);
    }
}

TEST(Shortcut, KeyNamesFromTheTableThenTheAsciiCapableLayout) {
    SimInputSources layouts;
    // Option is set in the mask but does not change the name: key 0 still reads A, not the
    // character Option+A would type.
    const auto name = [&](std::uint32_t keyCode) {
        return Shortcut{keyCode, 0x800}.keyName(mac(), layouts);
    };
    EXPECT_EQ(name(51), "⌫");
    EXPECT_EQ(name(126), "↑");
    EXPECT_EQ(name(0), "A");
    EXPECT_EQ(name(27), "-");
    EXPECT_EQ(name(115), "키 115");  // Home types a control character
    EXPECT_EQ(name(76), "키 76");    // keypad Enter too
    EXPECT_EQ(name(56), "키 56");    // a modifier key types nothing
    EXPECT_EQ(name(70000), "키 70000");
    EXPECT_EQ(name(65536 + 0), "키 65536");  // not truncated to the A key

    // The current Korean layout is passed over for the ASCII-capable one, so the name stays a
    // Latin letter. Once that one is Dvorak, the same key reads J.
    layouts.current = SimInputSources::korean;
    EXPECT_EQ(name(8), "C");
    layouts.asciiCapableLayout = SimInputSources::dvorak;
    EXPECT_EQ(name(8), "J");
    // Without layout data, and further down without an ASCII-capable layout, the name falls back
    // to the key number.
    layouts.layoutDataAvailable = false;
    EXPECT_EQ(name(8), "키 8");
    layouts.asciiCapableLayout.reset();
    layouts.layoutDataAvailable = true;
    EXPECT_EQ(name(8), "키 8");
}

TEST(Shortcut, ReservedIsTheCommandModifierAloneOnTheSystemKeys) {
    const SimInputSources us;
    // The same keys are reserved on both desktops, with Command on macOS and Control on Linux.
    for (const std::uint32_t key : {0u, 1u, 6u, 7u, 8u, 9u, 12u, 13u, 17u, 45u, 48u, 49u}) {
        EXPECT_TRUE((Shortcut{key, 0x100}.isReserved(mac(), us))) << key;
        EXPECT_TRUE((Shortcut{key, 0x1000}.isReserved(linuxDesktop(), us))) << key;
    }
    // The mask must equal the command modifier exactly, so an added Shift (0x300) or even an
    // unknown bit (0x10100) lifts the reservation. The key code is compared in full: 65536 + 8
    // would become 8, the C key, if it were cut to 16 bits.
    EXPECT_FALSE((Shortcut{8, 0x300}.isReserved(mac(), us)));
    EXPECT_FALSE((Shortcut{8, 0x1000}.isReserved(mac(), us)));
    EXPECT_FALSE((Shortcut{8, 0x10100}.isReserved(mac(), us)));
    EXPECT_FALSE((Shortcut{2, 0x100}.isReserved(mac(), us)));
    EXPECT_FALSE((Shortcut{8, 0x100}.isReserved(linuxDesktop(), us)));
    EXPECT_FALSE((Shortcut{65536 + 8, 0x100}.isReserved(mac(), us)));
}

// Applications take Command+C by the letter: on Dvorak it lies at the U.S. I, and the U.S. C
// (which types J) stays reserved by place, as the system's own commands keep it.
TEST(Shortcut, ReservedFollowsTheLetterTheLayoutTypes) {
    SimInputSources dvorak;
    dvorak.asciiCapableLayout = SimInputSources::dvorak;
    constexpr std::uint32_t usI = 34, usL = 37, usK = 40, usB = 11, usF = 3;
    for (const std::uint32_t key : {usI, usL, usK, usB, usF}) {  // c, n, t, x and u
        // The U.S. F key types u, which is no reserved letter, so it is the one expected to be
        // free. The other four are not among the places reserved in the test above and count
        // through their letter alone.
        EXPECT_EQ((Shortcut{key, 0x100}.isReserved(mac(), dvorak)), key != usF) << key;
        EXPECT_EQ((Shortcut{key, 0x1000}.isReserved(linuxDesktop(), dvorak)), key != usF) << key;
    }
    EXPECT_TRUE((Shortcut{8, 0x100}.isReserved(mac(), dvorak)));
    EXPECT_FALSE((Shortcut{usI, 0x900}.isReserved(mac(), dvorak)));
}

TEST(Shortcut, FromEventNeedsCommandOptionOrControl) {
    // Key code 0 is the A key and valid, so a missing result comes from the flags and not from the
    // key.
    const auto from = [](std::uint64_t flags) {
        return Shortcut::fromEvent({.type = KeyEvent::keyDown, .keyCode = 0, .flags = flags});
    };
    EXPECT_EQ(from(0), std::nullopt);
    EXPECT_EQ(from(EventFlags::shift), std::nullopt);
    EXPECT_EQ(from(EventFlags::shift | EventFlags::capsLock | EventFlags::function), std::nullopt);
    // Shift is kept once Control is there: 0x1000 + 0x200 = 0x1200. The Caps Lock, function and
    // keypad flags never enter the mask in these cases.
    EXPECT_EQ(from(EventFlags::control | EventFlags::shift), (Shortcut{0, 0x1200}));
    EXPECT_EQ(from(EventFlags::command | EventFlags::capsLock | EventFlags::numericPad),
              (Shortcut{0, 0x100}));
    EXPECT_EQ(from(EventFlags::option | EventFlags::command), (Shortcut{0, 0x900}));
}

TEST(Shortcut, EventFlagsMirrorTheMask) {
    // 0x1B00 holds the four modifiers, so its event flags equal the complete modifierMask.
    EXPECT_EQ((Shortcut{tab, 0x1B00}.eventFlags()), EventFlags::modifierMask);
    EXPECT_EQ((Shortcut{tab, 0xA00}.eventFlags()), EventFlags::option | EventFlags::shift);
}

}  // namespace
