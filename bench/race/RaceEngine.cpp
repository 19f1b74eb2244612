// The race's Tervala side, which tools/perf/race.py drives line by line against CTranslate2 in
// the same run: loads one model with one precision and search, says what the load cost, then
// translates each line of standard input as it comes and answers with one JSON object a line.
//
// usage: RaceEngine MODEL_DIR fp32|fp16|int8 BEAM THREADS [--shortlist|--whole-layer|--next-ids]
//
// THREADS is the engine's thread option, on the cores the process is given; --whole-layer turns
// the output prescore off, so greedy search reads every row of the output layer. With
// --next-ids each line is a JSON object {"text": ..., "ids": [...]} and the answer gives the
// model's best next id after every prefix of those ids (the start, ids[0], ids[0..1], ...),
// for telling how often two precisions agree on the next id along the same output.
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "bench/ResidentBytes.h"
#include "mt/Engine.h"
#include "mt/Kernels.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Arguments {
    std::string folder;
    mt::Precision precision = mt::Precision::i8;
    int beamSize = 1;
    int threads = 1;
    bool shortlist = false;
    bool prescore = true;
    bool nextIds = false;
};

bool parse(int argc, char** argv, Arguments& arguments) {
    static const std::map<std::string, mt::Precision> precisions = {
        {"fp32", mt::Precision::f32}, {"fp16", mt::Precision::f16}, {"int8", mt::Precision::i8}};
    const std::vector<std::string> words(argv + 1, argv + argc);
    const std::string option = words.size() == 5 ? words[4] : "";
    if (words.size() < 4 || words.size() > 5 || !precisions.contains(words[1]) ||
        (words.size() == 5 && option != "--shortlist" && option != "--whole-layer" &&
         option != "--next-ids")) {
        return false;
    }
    arguments.folder = words[0];
    arguments.precision = precisions.at(words[1]);
    arguments.beamSize = std::atoi(words[2].c_str());
    arguments.threads = std::atoi(words[3].c_str());
    arguments.shortlist = option == "--shortlist";
    arguments.prescore = option != "--whole-layer";
    arguments.nextIds = option == "--next-ids";
    return arguments.beamSize >= 1 && arguments.threads >= 1;
}

nlohmann::json shortlistCounts(const mt::Engine& engine) {
    const auto& shortlist = engine.model().outputShortlist();
    if (!shortlist) {
        return nullptr;
    }
    const mt::OutputShortlist::Counts counts = shortlist->counts();
    return {
        {"rows", counts.rows}, {"fallbacks", counts.fallbacks}, {"scored_ids", counts.scoredIds}};
}

nlohmann::json prescoreCounts(const mt::Engine& engine) {
    const auto& prescore = engine.model().outputPrescore();
    if (!prescore) {
        return nullptr;
    }
    const mt::OutputPrescore::Counts counts = prescore->counts();
    return {{"rows", counts.rows},
            {"fallbacks", counts.fallbacks},
            {"rescored_ids", counts.rescoredIds}};
}

// One line's translation, timed as a user meets it: tokenizing, the search and detokenizing.
nlohmann::json translate(const mt::Engine& engine, const std::string& line) {
    const Clock::time_point start = Clock::now();
    const std::vector<mt::Hypothesis> output = engine.generate({engine.sourceIds(line)});
    const std::string english = engine.tokenizer().decode(output.front().ids);
    return {{"ms", millisecondsSince(start)},
            {"ids", output.front().ids},
            {"english", english},
            {"shortlist", shortlistCounts(engine)},
            {"prescore", prescoreCounts(engine)}};
}

// The best id after each prefix of the given ids, all read from one decoder call over them.
nlohmann::json nextIds(const mt::Engine& engine, const nlohmann::json& request) {
    const mt::Model& model = engine.model();
    std::vector<int32_t> fed = {model.config().decoderStartId};
    const auto ids = request.at("ids").get<std::vector<int32_t>>();
    fed.insert(fed.end(), ids.begin(), ids.end());
    const auto count = static_cast<int>(fed.size());
    mt::DecoderState state =
        model.startDecoding(model.encodeLines({engine.sourceIds(request.at("text"))}), {0}, count);
    const auto vocabulary = static_cast<std::size_t>(model.vocabularySize());
    std::vector<float> logits(fed.size() * vocabulary);
    model.decode(state, fed, count, logits.data());
    std::vector<int32_t> next;
    for (std::size_t position = 0; position < fed.size(); ++position) {
        std::array<mt::kernels::ScoredId, 1> best{};
        mt::scanLogits(std::span(logits).subspan(position * vocabulary, vocabulary),
                       model.config().padId, best, false);
        next.push_back(best.front().id);
    }
    return {{"next", next}};
}

// Loads the model, reports the load, then answers each line of standard input.
int serve(const Arguments& arguments) {
    const double before = tervala::bench::residentBytes();
    const Clock::time_point start = Clock::now();
    // The peer has no loop guard, so neither side may stop a repeating line early.
    mt::Expected<mt::Engine> loaded =
        mt::Engine::load(arguments.folder, {.precision = arguments.precision,
                                            .beamSize = arguments.beamSize,
                                            .loopGuard = false,
                                            .outputShortlist = arguments.shortlist,
                                            .outputPrescore = arguments.prescore,
                                            .threads = arguments.threads});
    if (!loaded) {
        std::cout << nlohmann::json{{"error", loaded.error().message()}} << std::endl;
        return 1;
    }
    const mt::Engine& engine = loaded.value();
    engine.warmUp();
    const double loadMs = millisecondsSince(start);
    const double resident = tervala::bench::residentBytes();
    std::cout << nlohmann::json{{"load_ms", loadMs},
                                {"model_rss", resident - before},
                                {"rss", resident},
                                {"isa", mt::isaName(mt::activeIsa())},
                                {"threads_asked", arguments.threads},
                                {"threads_used", arguments.threads}}
              << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::cout << (arguments.nextIds ? nextIds(engine, nlohmann::json::parse(line))
                                        : translate(engine, line))
                  << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << "usage: RaceEngine MODEL_DIR fp32|fp16|int8 BEAM THREADS "
                     "[--shortlist|--whole-layer|--next-ids]\n";
        return 2;
    }
    try {
        return serve(arguments);
    } catch (const std::exception& error) {
        std::cerr << "RaceEngine: " << error.what() << '\n';
        return 1;
    }
}
