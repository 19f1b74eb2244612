#include "mt/Tokenizer.h"

#include <sentencepiece_processor.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "mt/ModelConfig.h"
#include "mt/ModelError.h"
#include "mt/RegularFile.h"

namespace mt {

namespace {

// SentencePiece models and vocabularies are a few megabytes even for large vocabularies.
constexpr std::uint64_t tokenizerFileLimit = std::uint64_t{64} << 20U;

std::unique_ptr<sentencepiece::SentencePieceProcessor> loadPieces(
    const std::filesystem::path& file) {
    const std::string bytes = RegularFile::read(file, tokenizerFileLimit);
    auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
    const auto status = processor->LoadFromSerializedProto(bytes);
    if (!status.ok()) {
        throw damaged(file.filename().string(), "not a SentencePiece model: " + status.ToString());
    }
    return processor;
}

std::unordered_map<std::string, int32_t> loadVocabulary(const std::filesystem::path& file,
                                                        int64_t size) {
    const std::string name = file.filename().string();
    const nlohmann::json vocabulary =
        nlohmann::json::parse(RegularFile::read(file, tokenizerFileLimit), nullptr, false);
    if (vocabulary.is_discarded() || !vocabulary.is_object()) {
        throw damaged(name, "not a JSON object of pieces and ids");
    }
    std::unordered_map<std::string, int32_t> ids;
    for (const auto& [piece, id] : vocabulary.items()) {
        if (!id.is_number_integer() || id.get<int64_t>() < 0 || id.get<int64_t>() >= size ||
            id.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
            throw damaged(name, "the id of piece " + piece + " is outside the vocabulary");
        }
        ids.emplace(piece, id.get<int32_t>());
    }
    return ids;
}

int32_t requiredId(const std::unordered_map<std::string, int32_t>& ids, const std::string& piece,
                   const std::string& file) {
    const auto found = ids.find(piece);
    if (found == ids.end()) {
        throw damaged(file, "has no " + piece);
    }
    return found->second;
}

std::string normalized(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString output = U_SUCCESS(status) ? nfc->normalize(input, status) : input;
    std::string result;
    (U_SUCCESS(status) ? output : input).toUTF8String(result);
    return result;
}

// Hugging Face's clean_up_tokenization, which its decode applies by default: no space before
// punctuation and English contractions.
std::string cleanedUp(std::string text) {
    static const std::pair<const char*, const char*> replacements[] = {
        {" .", "."},     {" ?", "?"},   {" !", "!"},   {" ,", ","},     {" ' ", "'"},
        {" n't", "n't"}, {" 'm", "'m"}, {" 's", "'s"}, {" 've", "'ve"}, {" 're", "'re"}};
    for (const auto& [from, to] : replacements) {
        const std::string_view pattern(from);
        const std::string_view replacement(to);
        for (std::size_t at = text.find(pattern); at != std::string::npos;
             at = text.find(pattern, at + replacement.size())) {
            text.replace(at, pattern.size(), replacement);
        }
    }
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

Tokenizer Tokenizer::load(const std::filesystem::path& folder, const ModelConfig& config) {
    Tokenizer tokenizer;
    tokenizer.source_ = loadPieces(folder / "source.spm");
    tokenizer.target_ = loadPieces(folder / "target.spm");
    tokenizer.sourceIds_ = loadVocabulary(folder / "vocab.json", config.sourceVocabularySize);
    const bool separate =
        !config.sharedEmbeddings &&
        RegularFile::openIfPresent(folder / "target_vocab.json", tokenizerFileLimit);
    const auto targetIds =
        separate ? loadVocabulary(folder / "target_vocab.json", config.targetVocabularySize)
                 : loadVocabulary(folder / "vocab.json", config.targetVocabularySize);
    // Sized by the ids the file holds, each below a vocabulary size the weights have confirmed.
    for (const auto& [piece, id] : targetIds) {
        tokenizer.targetPieces_.resize(
            std::max(tokenizer.targetPieces_.size(), static_cast<std::size_t>(id) + 1));
    }
    for (const auto& [piece, id] : targetIds) {
        tokenizer.targetPieces_[static_cast<std::size_t>(id)] = piece;
    }
    tokenizer.sourceWordStarts_.resize(static_cast<std::size_t>(config.sourceVocabularySize));
    for (const auto& [piece, id] : tokenizer.sourceIds_) {
        tokenizer.sourceWordStarts_[static_cast<std::size_t>(id)] = piece.starts_with("\u2581");
    }
    tokenizer.unknownId_ = requiredId(tokenizer.sourceIds_, "<unk>", "vocab.json");
    tokenizer.eosId_ = config.eosId;
    tokenizer.padId_ = config.padId;
    return tokenizer;
}

std::vector<int32_t> Tokenizer::encode(std::string_view text) const {
    std::vector<std::string> pieces;
    // Encoding fails only on an unusable model, which load() has ruled out; no pieces then.
    if (!source_->Encode(normalized(text), &pieces).ok()) {
        pieces.clear();
    }
    std::vector<int32_t> ids;
    ids.reserve(pieces.size() + 1);
    for (const std::string& piece : pieces) {
        const auto found = sourceIds_.find(piece);
        ids.push_back(found == sourceIds_.end() ? unknownId_ : found->second);
    }
    ids.push_back(eosId_);
    return ids;
}

bool Tokenizer::startsWord(int32_t id) const {
    return id >= 0 && static_cast<std::size_t>(id) < sourceWordStarts_.size() &&
           sourceWordStarts_[static_cast<std::size_t>(id)];
}

std::string Tokenizer::decode(const std::vector<int32_t>& ids) const {
    std::vector<std::string> pieces;
    for (const int32_t id : ids) {
        if (id == eosId_ || id == padId_ || id == unknownId_ || id < 0 ||
            static_cast<std::size_t>(id) >= targetPieces_.size() ||
            targetPieces_[static_cast<std::size_t>(id)].empty()) {
            continue;
        }
        pieces.push_back(targetPieces_[static_cast<std::size_t>(id)]);
    }
    std::string text;
    if (!target_->Decode(pieces, &text).ok()) {
        text.clear();
    }
    return cleanedUp(trimmed(text));
}

}  // namespace mt
