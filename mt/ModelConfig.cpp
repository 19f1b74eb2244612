#include "mt/ModelConfig.h"

#include <nlohmann/json.hpp>

#include "mt/ModelError.h"
#include "mt/RegularFile.h"

namespace mt {

namespace {

using nlohmann::json;

class ConfigKeys {
public:
    ConfigKeys(const json& config, std::string fileName)
        : config_(config), fileName_(std::move(fileName)) {}

    int64_t positive(const char* key) const {
        const int64_t value = integer(key, nullptr);
        if (value <= 0) {
            throw damaged(fileName_, std::string(key) + " must be positive");
        }
        return value;
    }

    int64_t integer(const char* key, const int64_t* fallback) const {
        const auto found = config_.find(key);
        if (found == config_.end() || found->is_null()) {
            if (fallback == nullptr) {
                throw damaged(fileName_, std::string("the key ") + key + " is missing");
            }
            return *fallback;
        }
        if (!found->is_number_integer()) {
            throw damaged(fileName_, std::string(key) + " is not an integer");
        }
        return found->get<int64_t>();
    }

    bool flag(const char* key, bool fallback) const {
        const auto found = config_.find(key);
        if (found == config_.end() || found->is_null()) {
            return fallback;
        }
        if (!found->is_boolean()) {
            throw damaged(fileName_, std::string(key) + " is not true or false");
        }
        return found->get<bool>();
    }

    std::string text(const char* key, const char* fallback) const {
        const auto found = config_.find(key);
        if (found == config_.end() || found->is_null()) {
            return fallback;
        }
        if (!found->is_string()) {
            throw damaged(fileName_, std::string(key) + " is not a string");
        }
        return found->get<std::string>();
    }

    // A key whose value the engine does not implement.
    void require(const char* key, bool implemented, const std::string& what) const {
        if (!implemented) {
            throw unsupported(fileName_, std::string(key) + ": " + what + " is not implemented");
        }
    }

private:
    const json& config_;
    std::string fileName_;
};

json parse(const std::filesystem::path& file) {
    json config = json::parse(RegularFile::read(file, ModelConfig::fileLimit), nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        throw damaged(file.filename().string(), "not a JSON object");
    }
    return config;
}

ModelConfig::Activation activationOf(const ConfigKeys& keys) {
    const std::string name = keys.text("activation_function", "gelu");
    if (name == "swish" || name == "silu") {
        return ModelConfig::Activation::swish;
    }
    if (name == "relu") {
        return ModelConfig::Activation::relu;
    }
    keys.require("activation_function", name == "gelu", "activation " + name);
    return ModelConfig::Activation::gelu;
}

}  // namespace

ModelConfig ModelConfig::read(const std::filesystem::path& file) {
    const json config = parse(file);
    const ConfigKeys keys(config, file.filename().string());
    keys.require("model_type", keys.text("model_type", "marian") == "marian",
                 "a model other than marian");
    keys.require("normalize_before", !keys.flag("normalize_before", false), "pre-norm");
    keys.require("normalize_embedding", !keys.flag("normalize_embedding", false),
                 "an embedding layer norm");
    keys.require("add_final_layer_norm", !keys.flag("add_final_layer_norm", false),
                 "a final layer norm");
    keys.require("static_position_embeddings", keys.flag("static_position_embeddings", true),
                 "learned positions");
    keys.require("add_bias_logits", !keys.flag("add_bias_logits", false), "a logits bias layer");

    ModelConfig result;
    result.modelWidth = keys.positive("d_model");
    result.encoderLayers = keys.positive("encoder_layers");
    result.decoderLayers = keys.positive("decoder_layers");
    result.encoderHeads = keys.positive("encoder_attention_heads");
    result.decoderHeads = keys.positive("decoder_attention_heads");
    result.encoderFfnWidth = keys.positive("encoder_ffn_dim");
    result.decoderFfnWidth = keys.positive("decoder_ffn_dim");
    keys.require("encoder_attention_heads", result.modelWidth % result.encoderHeads == 0,
                 "a d_model not divisible by the heads");
    keys.require("decoder_attention_heads", result.modelWidth % result.decoderHeads == 0,
                 "a d_model not divisible by the heads");
    keys.require("d_model", result.modelWidth % 2 == 0, "an odd width");
    result.sourceVocabularySize = keys.positive("vocab_size");
    result.targetVocabularySize = keys.integer("decoder_vocab_size", &result.sourceVocabularySize);
    for (const auto& [key, size] : {std::pair{"vocab_size", result.sourceVocabularySize},
                                    std::pair{"decoder_vocab_size", result.targetVocabularySize}}) {
        if (size <= 0 || size > maxVocabularySize) {
            throw damaged(file.filename().string(), std::string(key) + " " + std::to_string(size) +
                                                        " is outside 1 to " +
                                                        std::to_string(maxVocabularySize));
        }
    }
    result.sharedEmbeddings = keys.flag("share_encoder_decoder_embeddings", true);
    keys.require(
        "decoder_vocab_size",
        !result.sharedEmbeddings || result.targetVocabularySize == result.sourceVocabularySize,
        "a decoder vocabulary of another size with shared embeddings");
    result.padId = static_cast<int32_t>(keys.integer("pad_token_id", nullptr));
    result.eosId = static_cast<int32_t>(keys.integer("eos_token_id", nullptr));
    const int64_t pad = result.padId;
    result.decoderStartId = static_cast<int32_t>(keys.integer("decoder_start_token_id", &pad));
    for (const auto& [key, id] :
         {std::pair{"pad_token_id", result.padId}, std::pair{"eos_token_id", result.eosId},
          std::pair{"decoder_start_token_id", result.decoderStartId}}) {
        if (id < 0 || id >= result.targetVocabularySize) {
            throw damaged(file.filename().string(),
                          std::string(key) + " is outside the vocabulary");
        }
    }
    result.scaleEmbedding = keys.flag("scale_embedding", false);
    result.activation = activationOf(keys);
    return result;
}

}  // namespace mt
