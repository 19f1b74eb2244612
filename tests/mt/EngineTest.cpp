#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "MtGolden.h"
#include "mt/SourcePieces.h"
#include "testing/CaseName.h"

namespace mt {
namespace {

using testing::TempFolder;

struct LoadCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    EngineOptions options;
    Error::Kind kind;
    const char* file;
    const char* reason;
};

void removeTensor(const std::filesystem::path& file, const std::string& name) {
    const std::string bytes = testing::readBytes(file);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data(), sizeof length);
    nlohmann::json header = nlohmann::json::parse(bytes.substr(8, length));
    header.erase(name);
    const std::string text = header.dump();
    std::string rewritten;
    testing::appendLittle<uint64_t>(rewritten, text.size());
    testing::writeBytes(file, rewritten + text + bytes.substr(8 + length));
}

std::function<void(const std::filesystem::path&)> pipeFor(const char* file) {
    return [file](const std::filesystem::path& folder) {
        std::filesystem::remove(folder / file);
        ASSERT_EQ(::mkfifo((folder / file).c_str(), 0600), 0);
    };
}

std::vector<LoadCase> loadFailures() {
    const EngineOptions defaults;
    const EngineOptions german{.targetLanguage = "de"};
    const auto remove = [](const char* file) {
        return
            [file](const std::filesystem::path& folder) { std::filesystem::remove(folder / file); };
    };
    const auto write = [](const char* file, const std::string& bytes) {
        return [file, bytes](const std::filesystem::path& folder) {
            testing::writeBytes(folder / file, bytes);
        };
    };
    return {
        {"FolderMissing", [](const auto& folder) { std::filesystem::remove_all(folder); }, defaults,
         Error::Kind::notInstalled, "tiny", "folder is missing"},
        {"ConfigMissing", remove("config.json"), defaults, Error::Kind::notInstalled, "config.json",
         "missing"},
        {"VocabularyMissing", remove("vocab.json"), defaults, Error::Kind::notInstalled,
         "vocab.json", "missing"},
        {"SourcePiecesMissing", remove("source.spm"), defaults, Error::Kind::notInstalled,
         "source.spm", "missing"},
        {"NoWeights",
         [](const auto& folder) {
             std::filesystem::remove(folder / "model.safetensors");
             std::filesystem::remove(folder / "pytorch_model.bin");
         },
         defaults, Error::Kind::notInstalled, "model.safetensors", "missing"},
        {"ModelForTheReversePair",
         write("tokenizer_config.json", R"({"source_lang": "eng", "target_lang": "kor"})"),
         defaults, Error::Kind::unsupportedPair, "tokenizer_config.json", "eng to kor"},
        {"AnotherPairAskedFor", [](const auto&) {}, german, Error::Kind::unsupportedPair,
         "tokenizer_config.json", "not ko to de"},
        {"WeightsCutShort",
         [](const auto& folder) {
             std::filesystem::resize_file(folder / "model.safetensors", 20000);
         },
         defaults, Error::Kind::damagedFile, "model.safetensors", "outside"},
        {"ATensorMissing",
         [](const auto& folder) {
             removeTensor(folder / "model.safetensors", "model.decoder.layers.1.fc2.weight");
         },
         defaults, Error::Kind::damagedFile, "model.safetensors",
         "model.decoder.layers.1.fc2.weight is missing"},
        {"PiecesNotAModel", write("source.spm", "garbage"), defaults, Error::Kind::damagedFile,
         "source.spm", "SentencePiece"},
        {"VocabularyNotJson", write("vocab.json", "{"), defaults, Error::Kind::damagedFile,
         "vocab.json", "JSON"},
        {"ConfigNotJson", write("config.json", "[1]"), defaults, Error::Kind::damagedFile,
         "config.json", "JSON"},
        {"VocabularyBeyondAnyModel",
         [](const auto& folder) {
             nlohmann::json config = testing::readJson(folder / "config.json");
             config["vocab_size"] = config["decoder_vocab_size"] = 100'000'001;
             testing::writeBytes(folder / "config.json", config.dump());
             nlohmann::json vocabulary = testing::readJson(folder / "vocab.json");
             vocabulary["▁far"] = 100'000'000;
             testing::writeBytes(folder / "vocab.json", vocabulary.dump());
         },
         defaults, Error::Kind::damagedFile, "config.json", "vocab_size 100000001 is outside"},
        {"VocabularyBeyondTheWeights",
         [](const auto& folder) {
             nlohmann::json config = testing::readJson(folder / "config.json");
             config["vocab_size"] = config["decoder_vocab_size"] = 1'000'000;
             testing::writeBytes(folder / "config.json", config.dump());
             nlohmann::json vocabulary = testing::readJson(folder / "vocab.json");
             vocabulary["▁far"] = 999'999;
             testing::writeBytes(folder / "vocab.json", vocabulary.dump());
         },
         defaults, Error::Kind::damagedFile, "config.json",
         "vocab_size is 1000000, but the source embedding in model.safetensors has 119 rows"},
        // A pipe would block the reader forever.
        {"APipeForTheTokenizerConfig", pipeFor("tokenizer_config.json"), defaults,
         Error::Kind::damagedFile, "tokenizer_config.json", "not a regular file"},
        {"APipeForTheWeights", pipeFor("model.safetensors"), defaults, Error::Kind::damagedFile,
         "model.safetensors", "not a regular file"},
        {"APipeForTheVocabulary", pipeFor("vocab.json"), defaults, Error::Kind::damagedFile,
         "vocab.json", "not a regular file"},
        {"AConfigOfManyMegabytes", write("config.json", std::string(2 << 20, ' ')), defaults,
         Error::Kind::damagedFile, "config.json", "more than the 1048576"},
    };
}

class LoadFailureTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFailureTest, IsTypedAndNamesTheFile) {
    const LoadCase& loadCase = GetParam();
    const TempFolder dir;
    const auto folder = testing::copyOfFixture(dir, "tiny");
    loadCase.damage(folder);
    const Expected<Engine> engine = Engine::load(folder, loadCase.options);
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error().kind, loadCase.kind) << engine.error().message();
    EXPECT_EQ(engine.error().file, loadCase.file) << engine.error().message();
    EXPECT_NE(engine.error().reason.find(loadCase.reason), std::string::npos)
        << engine.error().message();
}

INSTANTIATE_TEST_SUITE_P(, LoadFailureTest, ::testing::ValuesIn(loadFailures()),
                         tervala::testing::CaseName());

TEST(EngineTest, EachWeightFileGivesTheSameTranslations) {
    const nlohmann::json golden = testing::golden("tiny");
    std::vector<std::string> texts;
    std::vector<std::string> expected;
    for (const auto& goldenCase : golden["cases"]) {
        texts.push_back(goldenCase["text"].get<std::string>());
        expected.push_back(goldenCase["beam_text"].get<std::string>());
    }
    const TempFolder dir;
    const auto folder = testing::copyOfFixture(dir, "tiny");
    const auto check = [&](const char* which) {
        SCOPED_TRACE(which);
        EXPECT_EQ(testing::fixtureEngine(folder, testing::goldenOptions(4)).translate(texts),
                  expected);
    };
    check("safetensors");
    std::filesystem::remove(folder / "model.safetensors");
    check("zip checkpoint");
    std::filesystem::copy_file(testing::dataDir() / "tiny-legacy-bin" / "pytorch_model.bin",
                               folder / "pytorch_model.bin",
                               std::filesystem::copy_options::overwrite_existing);
    check("legacy checkpoint");
}

TEST(EngineTest, TranslatesLinesInOrderAndLeavesBlankOnesEmpty) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    const std::vector<std::string> lines = {cases[1]["text"].get<std::string>(), " \t ", "",
                                            cases[0]["text"].get<std::string>()};
    EXPECT_EQ(engine.translate(lines),
              (std::vector<std::string>{cases[1]["greedy_text"].get<std::string>(), "", "",
                                        cases[0]["greedy_text"].get<std::string>()}));
    EXPECT_TRUE(engine.translate(std::vector<std::string>{}).empty());
}

TEST(EngineTest, AHugeSentenceIsTranslatedPieceByPieceWithNothingLeftOut) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    std::string huge;
    for (int i = 0; i < 2000; ++i) {
        huge += "안녕하세요 ";
    }
    const auto pieces = sourcePieces(engine.tokenizer(), huge, Engine::longLineTokens);
    ASSERT_GT(pieces.size(), Engine::maxSourceTokens / Engine::longLineTokens);
    std::string expected;
    for (const Hypothesis& hypothesis : engine.generate(pieces)) {
        const std::string piece = engine.tokenizer().decode(hypothesis.ids);
        expected += (expected.empty() || piece.empty() ? "" : " ") + piece;
    }
    EXPECT_EQ(engine.translate(std::vector<std::string>{huge}), std::vector<std::string>{expected});
}

TEST(EngineTest, ALongLineIsTranslatedSentenceBySentence) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    std::string line;
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        for (const int i : {0, 1, 2, 3, 5}) {
            line += cases[i]["text"].get<std::string>() + "  ";
            expected += (expected.empty() ? "" : " ") + cases[i]["greedy_text"].get<std::string>();
        }
    }
    ASSERT_GT(engine.sourceIds(line).size(), 100U);
    EXPECT_EQ(engine.translate(std::vector<std::string>{line}), std::vector<std::string>{expected});
}

TEST(EngineTest, ManyLinesGiveWhatEachGivesAlone) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(4));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    std::vector<std::string> lines;
    std::vector<std::string> alone;
    for (int i = 0; i < 20; ++i) {
        lines.push_back(cases[i % cases.size()]["text"].get<std::string>());
        alone.push_back(engine.translate(std::span(&lines.back(), 1)).front());
    }
    EXPECT_EQ(engine.translate(lines), alone);
}

// Quantised weights change logits a little; the step logits stay close to fp32's.
TEST(EngineTest, HalfAndInt8WeightsStayCloseToFloat) {
    const Engine reference =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    for (const auto& [precision, tolerance] :
         {std::pair{Precision::f16, 0.01F}, std::pair{Precision::i8, 0.05F}}) {
        EngineOptions options = testing::goldenOptions(1);
        options.precision = precision;
        const Engine engine = testing::fixtureEngine(testing::dataDir() / "tiny", options);
        for (const auto& goldenCase : cases) {
            const auto source = goldenCase["source_ids"].get<std::vector<int32_t>>();
            const auto ids = goldenCase["greedy_ids"].get<std::vector<int32_t>>();
            std::vector<int32_t> prefix = {engine.model().config().decoderStartId};
            prefix.insert(prefix.end(), ids.begin(), ids.end() - 1);
            const auto length = static_cast<int>(prefix.size());
            const auto logits = [&](const Model& model) {
                DecoderState state = model.startDecoding({model.encode(source)}, {0}, length);
                std::vector<float> values(static_cast<std::size_t>(length) *
                                          model.vocabularySize());
                model.decode(state, prefix, length, values.data());
                return values;
            };
            const std::vector<float> expected = logits(reference.model());
            const std::vector<float> actual = logits(engine.model());
            float largest = 0;
            float worst = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                largest = std::max(largest, std::abs(expected[i]));
                worst = std::max(worst, std::abs(actual[i] - expected[i]));
            }
            EXPECT_LT(worst, tolerance * largest) << goldenCase["text"] << " worst " << worst;
        }
    }
}

}  // namespace
}  // namespace mt
