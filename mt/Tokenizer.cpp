#include "mt/Tokenizer.h"

#include <sentencepiece_processor.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <utility>

#include "mt/ModelConfig.h"
#include "mt/ModelError.h"
#include "mt/PieceTable.h"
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

PieceTable readVocabulary(const std::filesystem::path& file, int64_t size) {
    return PieceTable::fromJson(RegularFile::read(file, tokenizerFileLimit),
                                file.filename().string(), size);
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
    tokenizer.sourceVocabulary_ = std::make_shared<const PieceTable>(
        readVocabulary(folder / "vocab.json", config.sourceVocabularySize));
    const bool separate =
        !config.sharedEmbeddings &&
        RegularFile::openIfPresent(folder / "target_vocab.json", tokenizerFileLimit);
    // One table serves both sides when they read the same file within the same bounds.
    tokenizer.targetVocabulary_ =
        !separate && config.targetVocabularySize == config.sourceVocabularySize
            ? tokenizer.sourceVocabulary_
            : std::make_shared<const PieceTable>(
                  readVocabulary(folder / (separate ? "target_vocab.json" : "vocab.json"),
                                 config.targetVocabularySize));
    const std::optional<int32_t> unknown = tokenizer.sourceVocabulary_->id("<unk>");
    if (!unknown) {
        throw damaged("vocab.json", "has no <unk>");
    }
    tokenizer.unknownId_ = *unknown;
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
        ids.push_back(sourceVocabulary_->id(piece).value_or(unknownId_));
    }
    ids.push_back(eosId_);
    return ids;
}

bool Tokenizer::startsWord(int32_t id) const {
    return sourceVocabulary_->piece(id).starts_with("\u2581");
}

std::string Tokenizer::decode(const std::vector<int32_t>& ids) const {
    std::vector<std::string> pieces;
    for (const int32_t id : ids) {
        const std::string_view piece = targetVocabulary_->piece(id);
        if (id != eosId_ && id != padId_ && id != unknownId_ && !piece.empty()) {
            pieces.emplace_back(piece);
        }
    }
    std::string text;
    if (!target_->Decode(pieces, &text).ok()) {
        text.clear();
    }
    return cleanedUp(trimmed(text));
}

}  // namespace mt
