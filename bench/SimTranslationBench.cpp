// The simulated service's spelling of Korean it has no phrase for, by the length of the line:
// the time per byte must stay flat, so that a long line given to `tervala translate` is read in
// time proportional to its length.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/SimTranslationService.h"

namespace {

void BM_SpellOutALine(benchmark::State& state) {
    const tervala::sim::SimTranslationService service;
    std::string line;
    while (line.size() < static_cast<std::size_t>(state.range(0))) {
        line += "가나다라 마바사 ";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.english(line));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_SpellOutALine)
    ->RangeMultiplier(16)
    ->Range(1 << 10, 1 << 18)
    ->Unit(benchmark::kMillisecond);

}  // namespace
