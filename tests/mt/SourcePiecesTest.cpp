#include "mt/SourcePieces.h"

#include <gtest/gtest.h>

#include "MtTestFiles.h"
#include "mt/Engine.h"
#include "mt/ModelConfig.h"
#include "mt/Tokenizer.h"

namespace mt {
namespace {

constexpr std::size_t maxIds = Engine::longLineTokens;

class SourcePiecesTest : public ::testing::Test {
protected:
    static std::string repeated(const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += (i == 0 ? "" : " ") + text;
        }
        return out;
    }

    // The ids of a text without its closing </s>.
    std::vector<int32_t> tokens(const std::string& text) const {
        std::vector<int32_t> ids = tokenizer.encode(text);
        ids.pop_back();
        return ids;
    }

    void expectBounded(const std::vector<std::vector<int32_t>>& pieces) const {
        for (const auto& piece : pieces) {
            EXPECT_LE(piece.size(), maxIds);
            EXPECT_EQ(piece.back(), 0) << "each piece ends in </s>";
        }
    }

    const std::filesystem::path folder = testing::dataDir() / "tiny";
    const Tokenizer tokenizer = Tokenizer::load(folder, ModelConfig::read(folder / "config.json"));
};

TEST_F(SourcePiecesTest, ALineThatFitsIsOnePiece) {
    const std::string line = "오늘 날씨가 좋네요. 내일 봐요.";
    EXPECT_EQ(sourcePieces(tokenizer, line, maxIds),
              std::vector<std::vector<int32_t>>{tokenizer.encode(line)});
}

TEST_F(SourcePiecesTest, ASentenceWithoutMarksIsCutIntoWindowsBetweenWordsKeepingEveryToken) {
    const std::string line = repeated("오늘 날씨가 정말 좋네요 우리 같이 산책할까요", 300);
    const auto pieces = sourcePieces(tokenizer, line, maxIds);
    ASSERT_GT(pieces.size(), 10U);
    expectBounded(pieces);
    std::vector<int32_t> joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        joined.insert(joined.end(), pieces[i].begin(), pieces[i].end() - 1);
        if (i > 0) {
            EXPECT_TRUE(tokenizer.startsWord(pieces[i].front())) << "piece " << i;
        }
    }
    EXPECT_EQ(joined, tokens(line));
}

TEST_F(SourcePiecesTest, ALongSentenceIsCutAfterClausesPackedAsFarAsTheyFit) {
    const std::string clause = "오늘 날씨가 좋아서,";
    const auto pieces = sourcePieces(tokenizer, repeated(clause, 120), maxIds);
    ASSERT_GT(pieces.size(), 2U);
    expectBounded(pieces);
    // Every piece but the last holds as many whole clauses as fit.
    int perPiece = 1;
    while (tokenizer.encode(repeated(clause, perPiece + 1)).size() <= maxIds) {
        ++perPiece;
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i], tokenizer.encode(repeated(clause, perPiece))) << "piece " << i;
    }
    EXPECT_EQ(pieces.back(),
              tokenizer.encode(repeated(clause, 120 % perPiece == 0 ? perPiece : 120 % perPiece)));
}

TEST_F(SourcePiecesTest, OneWordLongerThanAWindowIsCutWithinIt) {
    const std::string word(3000, 'x');
    const auto pieces = sourcePieces(tokenizer, word, maxIds);
    expectBounded(pieces);
    std::vector<int32_t> joined;
    for (const auto& piece : pieces) {
        joined.insert(joined.end(), piece.begin(), piece.end() - 1);
    }
    EXPECT_EQ(joined, tokens(word));
}

}  // namespace
}  // namespace mt
