#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "mt/EngineOptions.h"
#include "mt/Expected.h"
#include "mt/Hypothesis.h"
#include "mt/Model.h"
#include "mt/SearchOptions.h"
#include "mt/Tokenizer.h"

namespace mt {

// A Marian model folder in the Hugging Face layout, loaded and ready to translate. Translation
// only reads memory: nothing touches the network or the folder after load().
class Engine {
public:
    // Reads config.json, tokenizer_config.json, the vocabularies and the weights. The error says
    // which file is missing, damaged or unsupported, or that the model is for another pair.
    static Expected<Engine> load(const std::filesystem::path& folder, const EngineOptions& options);

    // One translation per line, in order; a line of only whitespace gives an empty string. A line
    // of more than a hundred ids is translated in pieces joined by spaces: its sentences, and
    // those too long cut at their clauses and then between words, so no text is left out.
    std::vector<std::string> translate(std::span<const std::string> lines) const;
    // The same with a search of the caller's, for one engine shared by callers that search with
    // different beams.
    std::vector<std::string> translate(std::span<const std::string> lines,
                                       const SearchOptions& search) const;

    // The ids the engine feeds the model for a line: at most maxSourceTokens, ending in </s>.
    std::vector<int32_t> sourceIds(const std::string& line) const;
    // The search over already tokenized lines, a few at a time.
    std::vector<Hypothesis> generate(const std::vector<std::vector<int32_t>>& sources) const;

    // Runs one short translation so the first real one does not pay for first-touch costs.
    void warmUp() const;

    const Model& model() const { return model_; }
    const Tokenizer& tokenizer() const { return tokenizer_; }
    const EngineOptions& options() const { return options_; }

    // sourceIds cuts longer lines to this many ids: the encoder's memory grows with the square.
    static constexpr std::size_t maxSourceTokens = 512;
    // Lines longer than this many ids are translated in pieces of at most this many, short
    // enough that the output limit (twice the source and ten) never cuts a piece's translation.
    static constexpr std::size_t longLineTokens = 100;

private:
    // The sources a line is translated from: none when blank, else the line or its pieces.
    std::vector<std::vector<int32_t>> lineSources(const std::string& line) const;
    std::vector<Hypothesis> generate(const std::vector<std::vector<int32_t>>& sources,
                                     const SearchOptions& search) const;
    SearchOptions searchOptions() const;

    Engine(Model model, Tokenizer tokenizer, EngineOptions options)
        : model_(std::move(model)),
          tokenizer_(std::move(tokenizer)),
          options_(std::move(options)) {}

    Model model_;
    Tokenizer tokenizer_;
    EngineOptions options_;
};

}  // namespace mt
