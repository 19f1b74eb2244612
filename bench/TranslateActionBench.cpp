#include <benchmark/benchmark.h>

#include "PressScene.h"

namespace {

using tervala::bench::PressScene;

void runPresses(benchmark::State& state, PressScene::Route route) {
    PressScene scene;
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

void BM_PressThroughKeyboard(benchmark::State& state) {
    runPresses(state, PressScene::Route::keyboard);
}
BENCHMARK(BM_PressThroughKeyboard)->Unit(benchmark::kMicrosecond);

}  // namespace
