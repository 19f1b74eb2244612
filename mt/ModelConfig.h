#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace mt {

// The architecture a Marian config.json describes, limited to what the engine implements.
struct ModelConfig {
    enum class Activation { swish, relu, gelu };

    int64_t modelWidth = 0;  // d_model
    int64_t encoderLayers = 0;
    int64_t decoderLayers = 0;
    int64_t encoderHeads = 0;
    int64_t decoderHeads = 0;
    int64_t encoderFfnWidth = 0;
    int64_t decoderFfnWidth = 0;
    int64_t sourceVocabularySize = 0;
    int64_t targetVocabularySize = 0;
    int32_t padId = 0;
    int32_t eosId = 0;
    int32_t decoderStartId = 0;
    bool scaleEmbedding = false;
    bool sharedEmbeddings = true;  // share_encoder_decoder_embeddings
    Activation activation = Activation::gelu;

    // A vocabulary larger than any real model's is a damaged file, not a table to allocate.
    static constexpr int64_t maxVocabularySize = int64_t{1} << 22U;
    // config.json and tokenizer_config.json are a few kilobytes.
    static constexpr std::uint64_t fileLimit = std::uint64_t{1} << 20U;

    // Reads and checks config.json; throws ModelError naming the key of a value the engine does
    // not implement or the file is missing or malformed.
    static ModelConfig read(const std::filesystem::path& file);
};

}  // namespace mt
