// A start of the engine as the program makes one, in a fresh process each time (the files in the
// page cache, as on a desktop that ran it before): load, then the first translation of a short
// line. Int8 from the converted weights kept beside the model (converted) and with them removed
// first (converting, which writes them again), and fp32, which converts at every start. Reports
// the time to the loaded engine and to the first translation, the process's peak resident
// memory, and its resident memory once translated (the model's steady share with the program's
// libraries). On the tiny fixture (a copy) and, in TERVALA_MT_FULL_SIZE_DIR, the random model of
// the real one's dimensions.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ResidentBytes.h"
#include "mt/Engine.h"
#include "mt/WeightCache.h"

namespace {

namespace fs = std::filesystem;

const fs::path sourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();

struct ChildReport {
    double loadMs;
    double firstTranslationMs;
    double residentBytes;
};

// Runs in the forked child: never returns.
[[noreturn]] void startInChild(const fs::path& folder, mt::Precision precision, int reportFd) {
    const auto start = std::chrono::steady_clock::now();
    auto engine = mt::Engine::load(
        folder, {.precision = precision, .threads = 1, .log = [](const std::string&) {}});
    const auto loaded = std::chrono::steady_clock::now();
    ChildReport report{};
    if (engine) {
        const std::vector<std::string> line = {"안녕하세요."};
        benchmark::DoNotOptimize(engine.value().translate(line));
        const auto translated = std::chrono::steady_clock::now();
        report = {std::chrono::duration<double, std::milli>(loaded - start).count(),
                  std::chrono::duration<double, std::milli>(translated - start).count(),
                  tervala::bench::residentBytes()};
    }
    const bool written = ::write(reportFd, &report, sizeof report) == sizeof report;
    ::_exit(engine && written ? 0 : 1);
}

void startAndTranslate(benchmark::State& state, const fs::path& folder, mt::Precision precision,
                       bool keepConverted) {
    std::vector<double> loads;
    std::vector<double> firsts;
    double peak = 0;
    double steady = 0;
    for (auto _ : state) {
        if (!keepConverted) {
            fs::remove(folder / mt::WeightCache::fileName(precision));
        }
        std::array<int, 2> pipe{};
        if (::pipe(pipe.data()) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            startInChild(folder, precision, pipe[1]);
        }
        ::close(pipe[1]);
        ChildReport report{};
        const bool read = ::read(pipe[0], &report, sizeof report) == sizeof report;
        ::close(pipe[0]);
        int status = 0;
        struct rusage usage {};
        ::wait4(child, &status, 0, &usage);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the start failed");
            return;
        }
        state.SetIterationTime(report.firstTranslationMs / 1e3);
        loads.push_back(report.loadMs);
        firsts.push_back(report.firstTranslationMs);
        peak = static_cast<double>(usage.ru_maxrss) * 1024;
        steady = report.residentBytes;
    }
    std::sort(loads.begin(), loads.end());
    std::sort(firsts.begin(), firsts.end());
    state.counters["load_ms"] = loads[loads.size() / 2];
    state.counters["first_translation_ms"] = firsts[firsts.size() / 2];
    state.counters["peak_rss"] =
        benchmark::Counter(peak, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["rss_translated"] =
        benchmark::Counter(steady, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.SetLabel(folder.string());
}

// The tiny fixture is copied, so that its converted weights never land in the source tree.
fs::path tinyCopy() {
    fs::path copy =
        fs::temp_directory_path() / ("tervala-start-bench-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(sourceRoot / "tests/mt/data/tiny", copy);
    return copy;
}

const bool registered = [] {
    std::vector<std::pair<std::string, fs::path>> models = {{"tiny", tinyCopy()}};
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing here changes the environment.
    if (const char* fullSize = std::getenv("TERVALA_MT_FULL_SIZE_DIR");
        fullSize != nullptr && *fullSize) {
        models.emplace_back("full-size", fullSize);
    }
    for (const auto& [name, folder] : models) {
        const struct {
            const char* label;
            mt::Precision precision;
            bool keepConverted;
        } starts[] = {{"int8/converted", mt::Precision::i8, true},
                      {"int8/converting", mt::Precision::i8, false},
                      {"fp32/converted", mt::Precision::f32, true},
                      {"fp32/converting", mt::Precision::f32, false}};
        for (const auto& start : starts) {
            const std::string label = "BM_StartToFirstTranslation/" + name + "/" + start.label;
            benchmark::RegisterBenchmark(label.c_str(), startAndTranslate, folder, start.precision,
                                         start.keepConverted)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    return true;
}();

}  // namespace
