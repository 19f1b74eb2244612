// The program's resident memory on the simulated desktop: after launch, and across presses.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

#include "PressScene.h"

namespace {

using tervala::bench::PressScene;

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

benchmark::Counter bytes(double value) {
    return benchmark::Counter(value, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

// The desktop is built first, so the increase counts only what the program itself brings in:
// its objects, and the code and data pages it touches while launching.
void BM_ResidentAfterLaunch(benchmark::State& state) {
    for (auto _ : state) {
        PressScene scene;
        const double before = residentBytes();
        scene.launch();
        const double after = residentBytes();
        state.counters["programRss"] = bytes(after - before);
        state.counters["processRss"] = bytes(after);
    }
}
BENCHMARK(BM_ResidentAfterLaunch)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first hundred presses fill the allocator's caches; what grows after them stays grown.
void BM_ResidentAcrossPresses(benchmark::State& state) {
    constexpr int warmUp = 100;
    constexpr int presses = 1000;
    for (auto _ : state) {
        PressScene scene;
        scene.launch();
        double afterWarmUp = 0;
        for (int press = 1; press <= presses; ++press) {
            scene.reset(press % 2 ? PressScene::Route::accessibility : PressScene::Route::keyboard);
            scene.press();
            if (press == warmUp) {
                afterWarmUp = residentBytes();
            }
        }
        const double after = residentBytes();
        state.counters["rssAtPress100"] = bytes(afterWarmUp);
        state.counters["rssAtPress1000"] = bytes(after);
        state.counters["growth"] = bytes(after - afterWarmUp);
    }
}
BENCHMARK(BM_ResidentAcrossPresses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
