#include "mt/Sentences.h"

#include <gtest/gtest.h>

namespace mt {
namespace {

TEST(SentencesTest, SplitsAtSentenceEndsAndDropsTheSpacesAround) {
    EXPECT_EQ(
        splitSentences("  안녕하세요. 지금 몇 시예요?  OK, 알겠어요!\n다음 "),
        (std::vector<std::string>{"안녕하세요.", "지금 몇 시예요?", "OK, 알겠어요!", "다음"}));
    EXPECT_TRUE(splitSentences(" \t ").empty());
}

}  // namespace
}  // namespace mt
