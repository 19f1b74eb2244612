#include <benchmark/benchmark.h>

#include <string>

#include "PressScene.h"

namespace {

using tervala::bench::PressScene;

void runPresses(benchmark::State& state, PressScene::Route route, std::u16string lines = u"첫 줄") {
    PressScene scene;
    scene.lines = std::move(lines);
    scene.launch();
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset(route);
        state.ResumeTiming();
        scene.press();
        state.PauseTiming();
        const bool translated = scene.translated();
        state.ResumeTiming();
        if (!translated) {
            state.SkipWithError("the press did not translate the field");
            return;
        }
    }
    state.SetLabel("target: under 200 us per press");
}

void BM_PressThroughAccessibility(benchmark::State& state) {
    runPresses(state, PressScene::Route::accessibility);
}
BENCHMARK(BM_PressThroughAccessibility)->Unit(benchmark::kMicrosecond);

// A field with many lines above the one translated: the route reads and compares the whole
// text, so the time grows with its length; each read is copied once per need.
void BM_PressThroughAccessibilityOnALongField(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    runPresses(state, PressScene::Route::accessibility, std::u16string(length, u'x'));
    state.counters["fieldLength"] = static_cast<double>(length);
    state.SetLabel("grows with the field's length");
}
BENCHMARK(BM_PressThroughAccessibilityOnALongField)
    ->RangeMultiplier(16)
    ->Range(1 << 10, 1 << 22)
    ->Unit(benchmark::kMicrosecond);

void BM_PressThroughKeyboard(benchmark::State& state) {
    runPresses(state, PressScene::Route::keyboard);
}
BENCHMARK(BM_PressThroughKeyboard)->Unit(benchmark::kMicrosecond);

}  // namespace
