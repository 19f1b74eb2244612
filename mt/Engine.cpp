#include "mt/Engine.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "mt/BlasPool.h"
#include "mt/ModelError.h"
#include "mt/RegularFile.h"
#include "mt/Search.h"
#include "mt/SourcePieces.h"
#include "mt/WeightCache.h"
#include "mt/WeightFile.h"

namespace mt {

namespace {

// "kor", "ko" and "ko_KR" all name Korean.
std::string languageOf(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    code = code.substr(0, code.find_first_of("-_"));
    static const std::map<std::string, std::string> twoLetter = {{"kor", "ko"}, {"eng", "en"}};
    const auto found = twoLetter.find(code);
    return found == twoLetter.end() ? code : found->second;
}

// The pair tokenizer_config.json declares, when it declares one, must be the pair asked for.
void checkPair(const std::filesystem::path& folder, const EngineOptions& options) {
    const auto file =
        RegularFile::openIfPresent(folder / "tokenizer_config.json", ModelConfig::fileLimit);
    if (!file) {
        return;
    }
    const nlohmann::json config = nlohmann::json::parse(file->readAll(), nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        throw damaged("tokenizer_config.json", "not a JSON object");
    }
    for (const auto& [key, wanted] : {std::pair{"source_lang", options.sourceLanguage},
                                      std::pair{"target_lang", options.targetLanguage}}) {
        const auto declared = config.find(key);
        if (declared != config.end() && declared->is_string() &&
            languageOf(declared->get<std::string>()) != languageOf(wanted)) {
            throw ModelError(Error::Kind::unsupportedPair, "tokenizer_config.json",
                             "the model translates " + config.value("source_lang", "?") + " to " +
                                 config.value("target_lang", "?") + ", not " +
                                 options.sourceLanguage + " to " + options.targetLanguage);
        }
    }
}

// The rows of the first of the named embeddings the weights hold; absent when none is there,
// which loading the model reports.
std::optional<int64_t> embeddingRows(const WeightFile& weights,
                                     std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
        if (weights.contains(name) && !weights.tensors().at(name).shape.empty()) {
            return weights.tensors().at(name).shape.front();
        }
    }
    return std::nullopt;
}

// config.json's vocabulary sizes size the tokenizer's tables, so they are held to the weights'
// embeddings before anything is allocated by them.
void checkVocabularySizes(const ModelConfig& config, const WeightFile& weights) {
    const auto check = [&](const char* key, int64_t size, std::optional<int64_t> rows,
                           const char* tensor) {
        if (rows && *rows != size) {
            throw damaged("config.json", std::string(key) + " is " + std::to_string(size) +
                                             ", but " + tensor + " in " + weights.fileName() +
                                             " has " + std::to_string(*rows) + " rows");
        }
    };
    check("vocab_size", config.sourceVocabularySize,
          embeddingRows(weights, {"model.shared.weight", "model.encoder.embed_tokens.weight"}),
          "the source embedding");
    // Shared embeddings have one size, which config.json already holds the same.
    if (!config.sharedEmbeddings) {
        check("decoder_vocab_size", config.targetVocabularySize,
              embeddingRows(weights, {"model.decoder.embed_tokens.weight", "lm_head.weight"}),
              "the target embedding");
    }
}

// At most this many sources are searched together, so the decoder's caches stay bounded however
// many lines one request holds.
constexpr std::size_t batchLines = 8;

bool blank(const std::string& line) {
    return std::all_of(line.begin(), line.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

Expected<Engine> Engine::load(const std::filesystem::path& folder, const EngineOptions& options) {
    try {
        if (!std::filesystem::is_directory(folder)) {
            return Error{Error::Kind::notInstalled, folder.filename().string(),
                         "the model folder is missing"};
        }
        // A desktop utility must not start a thread per core behind the caller's back.
        endBlasPool();
        checkPair(folder, options);
        const ModelConfig config = ModelConfig::read(folder / "config.json");
        const WeightFile weights = WeightFile::open(folder);
        checkVocabularySizes(config, weights);
        Tokenizer tokenizer = Tokenizer::load(folder, config);
        // The weights come from the converted weights kept next to the pack, made at the first
        // start in the precision asked for.
        const WeightCache::Log log = options.log ? options.log : [](const std::string& message) {
            std::clog << "mt: " << message << "\n";
        };
        Model model = WeightCache::load(folder, config, weights, options.precision, log);
        model.useThreads(options.threads > 0 ? options.threads : Workers::defaultThreads());
        if (options.outputShortlist) {
            model.useOutputShortlist({});
        }
        if (!options.outputPrescore) {
            model.dropOutputPrescore();
        }
        return Engine(std::move(model), std::move(tokenizer), options);
    } catch (const ModelError& error) {
        return error.error();
    } catch (const std::filesystem::filesystem_error& error) {
        return Error{Error::Kind::damagedFile, error.path1().filename().string(), error.what()};
    }
}

std::vector<int32_t> Engine::sourceIds(const std::string& line) const {
    std::vector<int32_t> ids = tokenizer_.encode(line);
    if (ids.size() > maxSourceTokens) {
        ids.resize(maxSourceTokens);
        ids.back() = model_.config().eosId;
    }
    return ids;
}

SearchOptions Engine::searchOptions() const {
    return {.beamSize = options_.beamSize, .loopGuard = options_.loopGuard};
}

std::vector<Hypothesis> Engine::generate(const std::vector<std::vector<int32_t>>& sources) const {
    return generate(sources, searchOptions());
}

std::vector<Hypothesis> Engine::generate(const std::vector<std::vector<int32_t>>& sources,
                                         const SearchOptions& options) const {
    std::vector<Hypothesis> hypotheses;
    for (std::size_t first = 0; first < sources.size(); first += batchLines) {
        const std::size_t last = std::min(sources.size(), first + batchLines);
        const std::vector<std::vector<int32_t>> batch(
            sources.begin() + static_cast<std::ptrdiff_t>(first),
            sources.begin() + static_cast<std::ptrdiff_t>(last));
        for (Hypothesis& hypothesis : search(model_, batch, options)) {
            hypotheses.push_back(std::move(hypothesis));
        }
    }
    return hypotheses;
}

std::vector<std::vector<int32_t>> Engine::lineSources(const std::string& line) const {
    if (blank(line)) {
        return {};
    }
    return sourcePieces(tokenizer_, line, longLineTokens);
}

std::vector<std::string> Engine::translate(std::span<const std::string> lines) const {
    return translate(lines, searchOptions());
}

std::vector<std::string> Engine::translate(std::span<const std::string> lines,
                                           const SearchOptions& search) const {
    std::vector<std::vector<int32_t>> sources;
    std::vector<std::size_t> sentenceCounts;
    for (const std::string& line : lines) {
        std::vector<std::vector<int32_t>> sentences = lineSources(line);
        sentenceCounts.push_back(sentences.size());
        std::move(sentences.begin(), sentences.end(), std::back_inserter(sources));
    }
    const std::vector<Hypothesis> hypotheses = generate(sources, search);
    std::vector<std::string> translations;
    auto next = hypotheses.begin();
    for (const std::size_t count : sentenceCounts) {
        std::string translation;
        for (std::size_t i = 0; i < count; ++i, ++next) {
            const std::string sentence = tokenizer_.decode(next->ids);
            if (!translation.empty() && !sentence.empty()) {
                translation += ' ';
            }
            translation += sentence;
        }
        translations.push_back(std::move(translation));
    }
    return translations;
}

void Engine::warmUp() const {
    const std::string line = "안녕하세요.";
    translate(std::span(&line, 1));
    // The load's fp32 copies and the warm-up's caches are freed by now, but glibc keeps freed
    // heap pages (a quarter of an int8 model's size) resident until asked to give them back.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace mt
