// The program's resident memory on the simulated desktop: after launch, and across presses.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>

#include "PressScene.h"
#include "ResidentBytes.h"

namespace {

using tervala::bench::PressScene;
using tervala::bench::residentBytes;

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

// The heap's bytes in use: unlike the resident size, it sees a small leak at once.
double heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The first hundred presses fill the program's caches and the sim's; after them the target is no
// growth at all, as heap bytes in use, so that even a small leak per press shows.
void BM_HeapAcrossPresses(benchmark::State& state) {
    constexpr int warmUp = 100;
    constexpr int presses = 10'000;
    for (auto _ : state) {
        PressScene scene;
        scene.launch();
        double afterWarmUp = 0;
        for (int press = 1; press <= presses; ++press) {
            scene.reset(press % 2 ? PressScene::Route::accessibility : PressScene::Route::keyboard);
            scene.press();
            if (!scene.translated()) {
                state.SkipWithError("a press did not translate the field");
                return;
            }
            if (press == warmUp) {
                afterWarmUp = heapInUse();
            }
        }
        const double after = heapInUse();
        state.counters["heapAtPress100"] = bytes(afterWarmUp);
        state.counters["heapAtPress10000"] = bytes(after);
        state.counters["growth"] = bytes(after - afterWarmUp);
        state.counters["processRss"] = bytes(residentBytes());
    }
    state.SetLabel("target: growth 0");
}
BENCHMARK(BM_HeapAcrossPresses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
