#include <gtest/gtest.h>

#include <string>

#include "Tervala/run/TextRules.h"
#include "testing/CaseName.h"

using tervala::TextRange;
using tervala::TextRules;

namespace {

struct RangeCase {
    const char* name;
    std::u16string text;
    TextRange selection;
    TextRange expected;
};

class TargetRange : public testing::TestWithParam<RangeCase> {};

TEST_P(TargetRange, PicksTheSelectionOrTheCaretLine) {
    const auto& c = GetParam();
    EXPECT_EQ(TextRules::targetRange(c.text, c.selection), c.expected);
}

const std::u16string tenUnits = u"0123456789";

INSTANTIATE_TEST_SUITE_P(
    , TargetRange,
    testing::Values(
        RangeCase{"SelectionUsedUnchanged", tenUnits, {5, 3}, {5, 3}},     // used unchanged
        RangeCase{"SelectionClippedToTheText", tenUnits, {8, 5}, {8, 2}},  // clipped to the text
        RangeCase{"NegativeLocationRaised", tenUnits, {-4, 2}, {0, 2}},  // negative location raised
        RangeCase{"CaretPastTheEndTakesTheLastLine",
                  u"ab\ncdefgh",
                  {12, 0},
                  {3, 6}},                                        // past the end: caret at end
        RangeCase{"CaretAtTheStart", u"ab\ncd", {0, 0}, {0, 0}},  // caret at the start
        RangeCase{"CaretRightAfterABreak", u"ab\ncd", {3, 0}, {3, 0}},  // caret right after a break
        RangeCase{"HangulSecondLine", u"안녕\n하세요", {6, 0}, {3, 3}},
        RangeCase{"HangulFirstLine", u"안녕\n하세요", {2, 0}, {0, 2}},
        RangeCase{"AfterCrLf", u"ab\r\ncd", {6, 0}, {4, 2}},  // after the CR LF pair
        RangeCase{"AfterLineSeparator", u"ab\u2028cd", {5, 0}, {3, 2}},
        RangeCase{"AfterParagraphSeparator", u"ab\u2029cd", {5, 0}, {3, 2}},
        RangeCase{"FormFeedIsNoBreak", u"ab\u000Ccd", {5, 0}, {0, 5}},  // form feed is no break
        RangeCase{"VerticalTabAndNextLineAreNoBreaks", u"ab\u000B\u0085cd", {6, 0}, {0, 6}},
        RangeCase{"TextAfterTheCaretStays",
                  u"한 줄\n둘째 줄 뒤",
                  {8, 0},
                  {4, 4}},                                             // text after the caret stays
        RangeCase{"SelectionSpansLines", u"a\nb\nc", {0, 5}, {0, 5}},  // a selection spans lines
        RangeCase{"HugeCaret", u"abc", {2147483647, 0}, {0, 3}},
        RangeCase{"NegativeLength", u"abc", {1, -1}, {0, 1}},
        RangeCase{"EmptyText", u"", {0, 0}, {0, 0}}),
    tervala::testing::CaseName());

TEST(TextRulesHangul, CountsOnlyTheThreeBlocks) {
    EXPECT_TRUE(TextRules::containsHangul(u"가"));
    EXPECT_TRUE(TextRules::containsHangul(u"\u314E"));
    EXPECT_TRUE(TextRules::containsHangul(u"\u1100"));
    EXPECT_TRUE(TextRules::containsHangul(u"abc 한"));
    EXPECT_TRUE(TextRules::containsHangul(u"\u11FF"));
    EXPECT_TRUE(TextRules::containsHangul(u"\uD7A3"));
    EXPECT_FALSE(TextRules::containsHangul(u""));
    EXPECT_FALSE(TextRules::containsHangul(u"abc"));
    EXPECT_FALSE(TextRules::containsHangul(u"\uA960"));
    EXPECT_FALSE(TextRules::containsHangul(u"\uD7B0"));
    EXPECT_FALSE(TextRules::containsHangul(u"\uFFA1"));
    EXPECT_FALSE(TextRules::containsHangul(u"\u1200"));
}

TEST(TextRulesHangul, OddUtf16IsNeverHangulAndNeverFails) {
    const std::u16string loneLead(1, u'\xD800');
    const std::u16string loneTrail(1, u'\xDC00');
    const std::u16string reversed = std::u16string(1, u'\xDC00') + u'\xD800';
    EXPECT_FALSE(TextRules::containsHangul(loneLead));
    EXPECT_FALSE(TextRules::containsHangul(loneTrail));
    EXPECT_FALSE(TextRules::containsHangul(reversed));
    EXPECT_TRUE(TextRules::containsHangul(loneLead + u"한"));
    EXPECT_FALSE(TextRules::containsHangul(u"\U0001F600"));
}

TEST(TextRulesHangul, Utf8FormAgreesAndSurvivesBrokenBytes) {
    EXPECT_TRUE(TextRules::containsHangul(std::string("abc 한")));
    EXPECT_TRUE(TextRules::containsHangul(std::string("\xe1\x84\x80")));       // U+1100
    EXPECT_FALSE(TextRules::containsHangul(std::string("abc \xea\xa5\xa0")));  // U+A960
    EXPECT_FALSE(TextRules::containsHangul(std::string("\xea\xb0")));          // cut-off 가
    EXPECT_FALSE(TextRules::containsHangul(std::string("\xff\xfe\x80")));
    EXPECT_TRUE(TextRules::containsHangul(std::string("\xff가")));
}

struct SplitCase {
    const char* name;
    std::string text;
    TextRules::Split expected;
};

class SplitWhitespace : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitWhitespace, KeepsEdgesAndGivesBackTheInput) {
    const auto& c = GetParam();
    const auto split = TextRules::splitWhitespace(c.text);
    EXPECT_EQ(split, c.expected);
    EXPECT_EQ(split.leading + split.core + split.trailing, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    , SplitWhitespace,
    testing::Values(SplitCase{"SpacesOnBothSides", "  안녕  ", {"  ", "안녕", "  "}},
                    SplitCase{"NewlineAndTabBefore", "\n\t안녕", {"\n\t", "안녕", ""}},
                    SplitCase{"NoWhitespace", "안녕", {"", "안녕", ""}},
                    SplitCase{"OnlySpaces", "   ", {"   ", "", ""}},
                    SplitCase{"Empty", "", {"", "", ""}},
                    SplitCase{"InnerSpaceIsCore", "a b", {"", "a b", ""}},
                    SplitCase{"CrLfAfter", "안녕\r\n", {"", "안녕", "\r\n"}},
                    // a space with a combining mark is one whitespace character
                    SplitCase{"SpaceWithCombiningMark", " \xcc\x81안녕", {" \xcc\x81", "안녕", ""}},
                    SplitCase{"IdeographicAndNoBreakSpaces",
                              "\xe3\x80\x80안녕\xc2\xa0",
                              {"\xe3\x80\x80", "안녕", "\xc2\xa0"}},
                    SplitCase{"SingleLetter", "x", {"", "x", ""}}),
    tervala::testing::CaseName());

TEST(TextRulesSplit, BrokenUtf8IsKeptWhole) {
    const std::string broken = " \xff\xfe ";
    const auto split = TextRules::splitWhitespace(broken);
    EXPECT_EQ(split.leading + split.core + split.trailing, broken);
}

}  // namespace
