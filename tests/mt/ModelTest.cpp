#include <gtest/gtest.h>

#include <tuple>

#include "MtGolden.h"

namespace mt {
namespace {

constexpr float tolerance = 1e-4F;

// Feeds the golden greedy ids one step at a time and returns each step's logits.
std::vector<float> stepLogits(const Model& model, const std::vector<int32_t>& source,
                              const std::vector<int32_t>& outputs) {
    const int vocabulary = model.vocabularySize();
    DecoderState state =
        model.startDecoding({model.encode(source)}, {0}, static_cast<int>(outputs.size()));
    std::vector<float> all;
    int32_t token = model.config().decoderStartId;
    for (const int32_t next : outputs) {
        std::vector<float> logits(static_cast<std::size_t>(vocabulary));
        model.decode(state, std::span(&token, 1), 1, logits.data());
        all.insert(all.end(), logits.begin(), logits.end());
        token = next;
    }
    return all;
}

TEST(ModelTest, EncoderAndStepLogitsMatchTheReference) {
    for (const char* name : {"tiny", "tiny-relu"}) {
        const Engine engine =
            testing::fixtureEngine(testing::dataDir() / name, testing::goldenOptions(1));
        const nlohmann::json golden = testing::golden(name);
        for (const auto& goldenCase : golden["cases"]) {
            SCOPED_TRACE(std::string(name) + ": " + goldenCase["text"].get<std::string>());
            const auto source = goldenCase["source_ids"].get<std::vector<int32_t>>();
            testing::expectClose(engine.model().encode(source),
                                 testing::flatten(goldenCase["encoder_output"]), tolerance);
            testing::expectClose(stepLogits(engine.model(), source,
                                            goldenCase["greedy_ids"].get<std::vector<int32_t>>()),
                                 testing::flatten(goldenCase["greedy_step_logits"]), tolerance);
        }
    }
}

TEST(ModelTest, LinesEncodedTogetherEqualEachLineAlone) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json golden = testing::golden("tiny");
    std::vector<std::vector<int32_t>> lines;
    for (const auto& goldenCase : golden["cases"]) {
        lines.push_back(goldenCase["source_ids"].get<std::vector<int32_t>>());
    }
    const std::vector<std::vector<float>> together = engine.model().encodeLines(lines);
    ASSERT_EQ(together.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        testing::expectClose(together[i], engine.model().encode(lines[i]), 1e-5F);
    }
}

TEST(ModelTest, CachedStepsEqualRecomputingTheWholePrefix) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const Model& model = engine.model();
    const auto goldenCase = testing::golden("tiny")["cases"][2];
    const auto source = goldenCase["source_ids"].get<std::vector<int32_t>>();
    const auto outputs = goldenCase["greedy_ids"].get<std::vector<int32_t>>();
    std::vector<int32_t> prefix = {model.config().decoderStartId};
    prefix.insert(prefix.end(), outputs.begin(), outputs.end() - 1);
    const auto length = static_cast<int>(prefix.size());
    const std::vector<float> stepped = stepLogits(model, source, outputs);
    DecoderState state = model.startDecoding({model.encode(source)}, {0}, length);
    std::vector<float> whole(static_cast<std::size_t>(length) * model.vocabularySize());
    model.decode(state, prefix, length, whole.data());
    testing::expectClose(whole, stepped, 1e-5F);
}

TEST(ModelTest, SelectedRowsKeepTheirCaches) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const Model& model = engine.model();
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    const auto first = cases[0]["source_ids"].get<std::vector<int32_t>>();
    const auto second = cases[1]["source_ids"].get<std::vector<int32_t>>();
    const int vocabulary = model.vocabularySize();
    const int32_t start = model.config().decoderStartId;
    // Two rows of two lines step twice with different tokens, then swap and repeat a row.
    DecoderState state =
        model.startDecoding({model.encode(first), model.encode(second)}, {0, 1}, 4);
    std::vector<float> logits(2 * static_cast<std::size_t>(vocabulary));
    model.decode(state, std::vector<int32_t>{start, start}, 1, logits.data());
    model.decode(state, std::vector<int32_t>{5, 7}, 1, logits.data());
    Model::selectRows(state, std::vector<int>{1, 1, 0});
    std::vector<float> selected(3 * static_cast<std::size_t>(vocabulary));
    model.decode(state, std::vector<int32_t>{9, 9, 9}, 1, selected.data());

    for (const auto& [row, source, token] :
         {std::tuple{0, second, 7}, std::tuple{1, second, 7}, std::tuple{2, first, 5}}) {
        DecoderState alone = model.startDecoding({model.encode(source)}, {0}, 3);
        std::vector<float> expected(3 * static_cast<std::size_t>(vocabulary));
        model.decode(alone, std::vector<int32_t>{start, token, 9}, 3, expected.data());
        testing::expectClose(
            std::vector<float>(
                selected.begin() + static_cast<std::ptrdiff_t>(row) * vocabulary,
                selected.begin() + static_cast<std::ptrdiff_t>(row + 1) * vocabulary),
            std::vector<float>(expected.end() - vocabulary, expected.end()), 1e-5F);
    }
}

TEST(ModelTest, HalfAndBfloat16FilesGiveTheSameModel) {
    const Engine reference =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const auto source =
        testing::golden("tiny")["cases"][0]["source_ids"].get<std::vector<int32_t>>();
    for (const char* file : {"tiny-f16", "tiny-bf16"}) {
        SCOPED_TRACE(file);
        const testing::TempFolder dir;
        const auto folder = testing::copyOfFixture(dir, "tiny");
        std::filesystem::copy_file(testing::dataDir() / file / "model.safetensors",
                                   folder / "model.safetensors",
                                   std::filesystem::copy_options::overwrite_existing);
        const Engine engine = testing::fixtureEngine(folder, testing::goldenOptions(1));
        EXPECT_EQ(engine.model().encode(source), reference.model().encode(source));
    }
}

}  // namespace
}  // namespace mt
