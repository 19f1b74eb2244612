#include <gtest/gtest.h>

#include "MtTestFiles.h"
#include "mt/ModelConfig.h"
#include "mt/Tokenizer.h"

namespace mt {
namespace {

Tokenizer fixtureTokenizer(const std::string& model) {
    const auto folder = testing::dataDir() / model;
    return Tokenizer::load(folder, ModelConfig::read(folder / "config.json"));
}

// The golden table holds permuted vocab.json ids, NFD Hangul, unknown pieces, emoji and digits.
TEST(TokenizerTest, EncodesTheGoldenTexts) {
    for (const char* model : {"tiny", "tiny-relu"}) {
        SCOPED_TRACE(model);
        const Tokenizer tokenizer = fixtureTokenizer(model);
        const nlohmann::json golden = testing::readJson(testing::dataDir() / model / "golden.json");
        for (const auto& entry : golden["tokenizer"]) {
            const auto text = entry["text"].get<std::string>();
            SCOPED_TRACE(text);
            EXPECT_EQ(tokenizer.encode(text), entry["ids"].get<std::vector<int32_t>>());
        }
    }
}

TEST(TokenizerTest, DecomposedHangulGivesTheIdsOfComposed) {
    const Tokenizer tokenizer = fixtureTokenizer("tiny");
    // 안녕 as conjoining jamo (U+1109 ... form) against the precomposed syllables.
    EXPECT_EQ(tokenizer.encode("\u110b\u1161\u11ab\u1102\u1167\u11bc"), tokenizer.encode("안녕"));
}

TEST(TokenizerTest, DecodingSkipsSpecialTokens) {
    const Tokenizer tokenizer = fixtureTokenizer("tiny");
    const nlohmann::json golden = testing::readJson(testing::dataDir() / "tiny" / "golden.json");
    const auto& greedy = golden["cases"][0];
    std::vector<int32_t> ids = greedy["greedy_ids"].get<std::vector<int32_t>>();
    const std::string text = tokenizer.decode(ids);
    EXPECT_EQ(text, greedy["greedy_text"].get<std::string>());
    ids.insert(ids.begin(), {118, 1});  // pad and unknown add nothing
    EXPECT_EQ(tokenizer.decode(ids), text);
    EXPECT_EQ(tokenizer.decode({0, 118, 1}), "");
}

TEST(TokenizerTest, InvalidUtf8StillEndsInEos) {
    const Tokenizer tokenizer = fixtureTokenizer("tiny");
    const std::vector<int32_t> ids = tokenizer.encode("\xff\xfe\xed\xa0\x80");
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 0);
    EXPECT_EQ(tokenizer.encode(""), std::vector<int32_t>{0});
}

}  // namespace
}  // namespace mt
