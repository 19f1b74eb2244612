#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace mt {

struct ModelConfig;

// Text to model ids and back. SentencePiece cuts the text into pieces; the model's ids are the
// pieces' entries in vocab.json, which are not SentencePiece's own ids.
class Tokenizer {
public:
    // Reads source.spm, target.spm, vocab.json (and target_vocab.json when the vocabularies are
    // separate); throws ModelError. The config's vocabulary sizes bound the tables, so they must
    // have been checked against the weights first.
    static Tokenizer load(const std::filesystem::path& folder, const ModelConfig& config);

    Tokenizer(Tokenizer&&) noexcept;
    Tokenizer& operator=(Tokenizer&&) noexcept;
    ~Tokenizer();

    // NFC first, so decomposed Hangul gives the same ids; unknown pieces become <unk>; </s> ends.
    std::vector<int32_t> encode(std::string_view text) const;
    // Whether the source piece of an id begins a word (SentencePiece's "▁"), where a long text
    // is best cut.
    bool startsWord(int32_t id) const;
    // Skips </s>, <pad> and <unk>, then joins the pieces.
    std::string decode(const std::vector<int32_t>& ids) const;

private:
    Tokenizer() = default;

    std::unique_ptr<sentencepiece::SentencePieceProcessor> source_;
    std::unique_ptr<sentencepiece::SentencePieceProcessor> target_;
    std::unordered_map<std::string, int32_t> sourceIds_;
    std::vector<bool> sourceWordStarts_;     // by id
    std::vector<std::string> targetPieces_;  // by id; empty where vocab.json has no piece
    int32_t unknownId_ = 0;
    int32_t eosId_ = 0;
    int32_t padId_ = 0;
};

}  // namespace mt
