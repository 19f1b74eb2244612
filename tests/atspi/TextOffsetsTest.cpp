#include "platform/atspi/TextOffsets.h"

#include <gtest/gtest.h>

#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using atspi::TextOffsets;

// Korean, then an emoji (two UTF-16 units, one code point), then Korean again.
const std::u16string mixed = u"안녕 😀 세계";

struct UnitCase {
    std::string name;
    std::int64_t count;
    std::string toolkit;
    TextOffsets::Unit unit;
};

class TextOffsetsUnitTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(TextOffsetsUnitTest, TheCountDecidesWhereAnAstralCharacterShowsIt) {
    const UnitCase& row = GetParam();
    EXPECT_EQ(TextOffsets(mixed, row.count, row.toolkit).unit(), row.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Units, TextOffsetsUnitTest,
    ::testing::Values(UnitCase{"QtCountsUtf16", 8, "Qt", TextOffsets::Unit::utf16},
                      UnitCase{"GtkCountsCodePoints", 7, "GTK", TextOffsets::Unit::codePoint},
                      // A count that says otherwise than the toolkit's name wins.
                      UnitCase{"GtkCountingUtf16", 8, "GTK", TextOffsets::Unit::utf16},
                      UnitCase{"ChromiumCountsCodePoints", 7, "Chromium",
                               TextOffsets::Unit::codePoint},
                      // A count that matches neither (the text moved on) leaves the name.
                      UnitCase{"QtWithAStaleCount", 3, "Qt", TextOffsets::Unit::utf16}),
    CaseName{});

TEST(TextOffsetsTest, CodePointOffsetsTurnIntoUtf16AndBackAroundTheEmoji) {
    const TextOffsets gtk(mixed, 7, "GTK");
    // The emoji is character 3 at units 3..4; 세 is character 5 at unit 6.
    EXPECT_EQ(gtk.toUtf16(3), 3);
    EXPECT_EQ(gtk.toUtf16(4), 5);
    EXPECT_EQ(gtk.toUtf16(7), 8);
    EXPECT_EQ(gtk.fromUtf16(5), 4);
    EXPECT_EQ(gtk.fromUtf16(8), 7);
    EXPECT_EQ(gtk.toUtf16(5, 7), (TextRange{6, 2}));
    EXPECT_EQ(gtk.toUtf16(7, 5), (TextRange{6, 2})) << "an anchor after the caret is ordered";
}

// Firefox gives "안녕 😀\uFEFF 세계" with 8 characters: the padding stands for the emoji's second
// unit, and a no-break space the user typed elsewhere stays.
TEST(TextOffsetsTest, GeckosPaddingAfterAnAstralCharacterIsDroppedAndItsOffsetsAreUtf16) {
    const TextOffsets gecko(u"\uFEFF안녕 😀\uFEFF 세계", 9, "Gecko");
    EXPECT_EQ(gecko.text(), u"\uFEFF" + mixed);
    EXPECT_EQ(gecko.unit(), TextOffsets::Unit::utf16);
    EXPECT_EQ(gecko.toUtf16(7, 9), (TextRange{7, 2})) << "세계 after the emoji";
    EXPECT_EQ(TextOffsets(u"😀\uFEFF", 2, "Chromium").text(), u"😀\uFEFF") << "only Gecko pads";
}

TEST(TextOffsetsTest, OffsetsPastTheEndStopAtIt) {
    const TextOffsets gtk(mixed, 7, "GTK");
    EXPECT_EQ(gtk.toUtf16(40), 8);
    EXPECT_EQ(gtk.fromUtf16(40), 7);
    EXPECT_EQ(gtk.toUtf16(-2), 0);
    const TextOffsets qt(mixed, 8, "Qt");
    EXPECT_EQ(qt.toUtf16(40), 8);
    EXPECT_EQ(qt.fromUtf16(5), 5);
}

TEST(TextOffsetsTest, ALoneSurrogateCountsAsOneCharacter) {
    const std::u16string broken = {u'가', char16_t{0xD83D}, u'나'};
    const TextOffsets gtk(broken, 3, "GTK");
    EXPECT_EQ(gtk.toUtf16(2), 2);
    EXPECT_EQ(gtk.fromUtf16(3), 3);
}

TEST(TextOffsetsTest, TheCharacterBeforeAnOffsetStartsAtItsFirstUnit) {
    const TextOffsets qt(mixed, 8, "Qt");
    EXPECT_EQ(qt.characterBefore(5), 3) << "the emoji as a whole";
    EXPECT_EQ(qt.characterBefore(8), 7);
    EXPECT_EQ(qt.characterBefore(0), 0);
    EXPECT_EQ(qt.characterBefore(40), 7) << "past the end, the last character";
}

TEST(TextOffsetsTest, TellsWhetherAnAstralCharacterComesBefore) {
    const TextOffsets gtk(mixed, 7, "GTK");
    EXPECT_FALSE(gtk.hasAstralBefore(3));
    EXPECT_TRUE(gtk.hasAstralBefore(5));
}

}  // namespace
}  // namespace tervala::testing
