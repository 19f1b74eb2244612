#include <gtest/gtest.h>

#include "MtTestFiles.h"
#include "mt/ModelConfig.h"
#include "mt/ModelError.h"
#include "testing/CaseName.h"

namespace mt {
namespace {

TEST(ModelConfigTest, ReadsTheFixtureArchitecture) {
    const ModelConfig config = ModelConfig::read(testing::dataDir() / "tiny" / "config.json");
    EXPECT_EQ(config.modelWidth, 16);
    EXPECT_EQ(config.encoderLayers, 2);
    EXPECT_EQ(config.decoderHeads, 2);
    EXPECT_EQ(config.decoderFfnWidth, 32);
    EXPECT_EQ(config.targetVocabularySize, 119);
    EXPECT_EQ(config.padId, 118);
    EXPECT_EQ(config.decoderStartId, 118);
    EXPECT_EQ(config.eosId, 0);
    EXPECT_TRUE(config.scaleEmbedding);
    EXPECT_TRUE(config.sharedEmbeddings);
    EXPECT_EQ(config.activation, ModelConfig::Activation::swish);

    const ModelConfig relu = ModelConfig::read(testing::dataDir() / "tiny-relu" / "config.json");
    EXPECT_EQ(relu.activation, ModelConfig::Activation::relu);
    EXPECT_FALSE(relu.sharedEmbeddings);
}

struct RejectedCase {
    const char* name;
    const char* key;
    nlohmann::json value;  // null: the key is removed
    Error::Kind kind;
};

class RejectedConfigTest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedConfigTest, IsRefusedNamingTheKey) {
    const RejectedCase& rejected = GetParam();
    const testing::TempFolder dir;
    const auto path = std::filesystem::path(dir.path) / "config.json";
    nlohmann::json config = testing::readJson(testing::dataDir() / "tiny" / "config.json");
    if (rejected.value.is_null()) {
        config.erase(rejected.key);
    } else {
        config[rejected.key] = rejected.value;
    }
    testing::writeBytes(path, config.dump());
    try {
        ModelConfig::read(path);
        ADD_FAILURE() << "accepted";
    } catch (const ModelError& error) {
        EXPECT_EQ(error.error().kind, rejected.kind) << error.what();
        EXPECT_EQ(error.error().file, "config.json");
        EXPECT_NE(error.error().reason.find(rejected.key), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    , RejectedConfigTest,
    ::testing::Values(
        RejectedCase{"PreNorm", "normalize_before", true, Error::Kind::unsupportedFile},
        RejectedCase{"EmbeddingNorm", "normalize_embedding", true, Error::Kind::unsupportedFile},
        RejectedCase{"FinalLayerNorm", "add_final_layer_norm", true, Error::Kind::unsupportedFile},
        RejectedCase{"LearnedPositions", "static_position_embeddings", false,
                     Error::Kind::unsupportedFile},
        RejectedCase{"BiasLogits", "add_bias_logits", true, Error::Kind::unsupportedFile},
        RejectedCase{"TanhActivation", "activation_function", "tanh", Error::Kind::unsupportedFile},
        RejectedCase{"AnotherModelType", "model_type", "bart", Error::Kind::unsupportedFile},
        RejectedCase{"HeadsNotDividingTheWidth", "decoder_attention_heads", 3,
                     Error::Kind::unsupportedFile},
        RejectedCase{"WidthMissing", "d_model", nullptr, Error::Kind::damagedFile},
        RejectedCase{"WidthNotANumber", "d_model", "sixteen", Error::Kind::damagedFile},
        RejectedCase{"NoEncoderLayers", "encoder_layers", 0, Error::Kind::damagedFile},
        RejectedCase{"PadOutsideTheVocabulary", "pad_token_id", 500, Error::Kind::damagedFile},
        RejectedCase{"ScaleNotABoolean", "scale_embedding", "yes", Error::Kind::damagedFile}),
    tervala::testing::CaseName());

}  // namespace
}  // namespace mt
