// Per-line translation latency (median and p95) and resident memory of the engine, greedy and
// beam 4, over fp32, fp16 and int8 decoder weights, on one pinned thread, on the lines the
// CTranslate2 peer of the race translates too. Always on the tiny fixture model; on the random
// model of the real one's dimensions in TERVALA_MT_FULL_SIZE_DIR (made at benchmark time by
// tools/make_tiny_marian.py --full-size); on Helsinki-NLP/opus-mt-ko-en where TERVALA_MT_MODEL_DIR
// or a Hugging Face hub snapshot has it.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/ResidentBytes.h"
#include "mt/Engine.h"
#include "testing/ProgramModel.h"

namespace {

using tervala::bench::residentBytes;

const std::filesystem::path sourceRoot =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();

// Everyday Korean of 3 to 40 tokens (greetings, questions, numbers, dates, long compounds), the
// same lines the CTranslate2 peer translates in the race.
std::vector<std::string> readLines() {
    std::ifstream file(sourceRoot / "bench/mt/lines.ko.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> lines = readLines();

void pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(std::max(::sched_getcpu(), 0), &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// threads > 1 runs on the cores the process was given (taskset), one thread on one of them.
void translateEachLine(benchmark::State& state, const std::filesystem::path& folder,
                       mt::Precision precision, int beamSize, int threads) {
    if (threads == 1) {
        pinToOneCore();
    }
    // The peer has no loop guard, so neither side may stop a repeating line early.
    auto loaded = mt::Engine::load(
        folder,
        {.precision = precision, .beamSize = beamSize, .loopGuard = false, .threads = threads});
    if (!loaded) {
        state.SkipWithError(loaded.error().message().c_str());
        return;
    }
    const mt::Engine& engine = loaded.value();
    engine.warmUp();
    const double resident = residentBytes();
    double outputIds = 0;
    std::vector<double> latencies;
    // Each line as translate() takes it (all of them are short enough to be one source), so that
    // the ids it decodes can be counted: a line's time is its tokenizing, search and detokenizing.
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<mt::Hypothesis> output = engine.generate({engine.sourceIds(line)});
            benchmark::DoNotOptimize(engine.tokenizer().decode(output.front().ids));
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            outputIds += static_cast<double>(output.front().ids.size());
        }
    }
    // The report's reader gives the peer of the race the same folder.
    state.SetLabel(folder.string());
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["rss"] =
        benchmark::Counter(resident, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["output_ids_per_line"] = outputIds / static_cast<double>(latencies.size());
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// One decoder step (every layer and the output layer) for `rows` rows of one 20-token line, at
// positions 0 to 39 over and over: the figure to hold against the bandwidth floor, the weights a
// step reads divided by what one core reads per second (KernelsBench's BM_ReadBandwidth).
void decodeSteps(benchmark::State& state, const std::filesystem::path& folder,
                 mt::Precision precision, int rows, int threads) {
    if (threads == 1) {
        pinToOneCore();
    }
    auto loaded = mt::Engine::load(folder, {.precision = precision, .threads = threads});
    if (!loaded) {
        state.SkipWithError(loaded.error().message().c_str());
        return;
    }
    const mt::Model& model = loaded.value().model();
    constexpr int sourceLength = 20;
    constexpr int positions = 40;
    const std::vector<std::vector<float>> encoded =
        model.encodeLines({std::vector<int32_t>(sourceLength, 5)});
    const std::vector<int32_t> tokens(static_cast<std::size_t>(rows), 7);
    std::vector<float> logits(static_cast<std::size_t>(rows) * model.vocabularySize());
    mt::DecoderState decoder = model.startDecoding(encoded, std::vector<int>(rows, 0), positions);
    for (auto _ : state) {
        if (decoder.length == positions) {
            state.PauseTiming();
            decoder = model.startDecoding(encoded, std::vector<int>(rows, 0), positions);
            state.ResumeTiming();
        }
        model.decode(decoder, tokens, 1, logits.data());
        benchmark::DoNotOptimize(logits.data());
    }
    state.SetLabel(folder.string());
}

std::optional<std::filesystem::path> folderFrom(const char* variable) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing here changes the environment.
    if (const char* folder = std::getenv(variable); folder != nullptr && *folder) {
        return std::filesystem::path(folder);
    }
    return std::nullopt;
}

const bool registered = [] {
    std::vector<std::pair<std::string, std::filesystem::path>> models = {
        {"tiny", sourceRoot / "tests/mt/data/tiny"}};
    if (const auto fullSize = folderFrom("TERVALA_MT_FULL_SIZE_DIR")) {
        models.emplace_back("full-size", *fullSize);
    }
    std::optional<std::filesystem::path> real = folderFrom("TERVALA_MT_MODEL_DIR");
    if (!real) {
        real = tervala::testing::programModel();
    }
    if (real) {
        models.emplace_back("opus-mt-ko-en", *real);
    }
    for (const auto& [name, folder] : models) {
        for (const auto& [precisionName, precision] :
             {std::pair{"fp32", mt::Precision::f32}, std::pair{"int8", mt::Precision::i8}}) {
            for (const int rows : {1, 4}) {
                for (const int threads : {1, 4}) {
                    const std::string label = "BM_DecoderStep/" + name + "/" + precisionName +
                                              "/rows:" + std::to_string(rows) +
                                              "/threads:" + std::to_string(threads);
                    benchmark::RegisterBenchmark(label.c_str(), decodeSteps, folder, precision,
                                                 rows, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.5);
                }
            }
        }
        for (const auto& [precisionName, precision] :
             {std::pair{"fp32", mt::Precision::f32}, std::pair{"fp16", mt::Precision::f16},
              std::pair{"int8", mt::Precision::i8}}) {
            for (const int beams : {1, 4}) {
                const std::string configuration =
                    name + "/" + precisionName + (beams == 1 ? "/greedy" : "/beam4");
                const std::string label = "BM_Translate/" + configuration;
                benchmark::RegisterBenchmark(label.c_str(), translateEachLine, folder, precision,
                                             beams, 1)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
                // Named apart, so that readers of the one-thread figures see only those.
                for (const int threads : {2, 4}) {
                    const std::string threaded = "BM_TranslateThreads/" + configuration +
                                                 "/threads:" + std::to_string(threads);
                    benchmark::RegisterBenchmark(threaded.c_str(), translateEachLine, folder,
                                                 precision, beams, threads)
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.5);
                }
            }
        }
    }
    return true;
}();

}  // namespace
