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

TEST(SentencesTest, ClausesEndAtTheirMarksWhichTheyKeep) {
    EXPECT_EQ(splitClauses("비가 와서, 집에 있었고; 책을 읽었다: 좋았다、 끝， 정말"),
              (std::vector<std::string>{"비가 와서,", "집에 있었고;", "책을 읽었다:", "좋았다、",
                                        "끝，", "정말"}));
    EXPECT_EQ(splitClauses(" , 하나,, "), (std::vector<std::string>{",", "하나,", ","}));
    EXPECT_TRUE(splitClauses("  ").empty());
}

}  // namespace
}  // namespace mt
