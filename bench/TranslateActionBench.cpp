#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/desktop/Toast.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/TranslateAction.h"
#include "platform/sim/SimPlatform.h"

namespace {

using namespace tervala;

// One program on one simulated desktop; each press runs on virtual time, so only the CPU cost
// of the run itself is measured.
struct Program {
    Program() {
        sim.simPermission.trusted = true;
        app = &sim.desktop.launchWithTextField(501, "com.example.notes", u"");
        sim.simPasteboard.setContents({{{Pasteboard::plainTextType, dataOf("메모")},
                                        {"public.html", dataOf("<p>메모</p>")}}});
    }

    void resetField() {
        app->focused->value = u"첫 줄\n안녕하세요";
        app->focused->selection = {9, 0};
        app->focused->undoHistory.clear();
        sim.simKeyboard.posted.clear();
        sim.simToastPanel.events.clear();
        sim.simTranslation.requests.clear();
    }

    void press() {
        action.run(Shortcut::Slot::quick);
        sim.simLoop.runUntil([this] { return !action.isBusy(); }, std::chrono::hours(1));
    }

    sim::SimPlatform sim;
    sim::SimDesktopApp* app = nullptr;
    FocusedText::Source focusedText{sim.accessibility(), sim.screens()};
    Keyboard keyboard{sim.keyEventPoster(), sim.inputSources()};
    Toast toast{sim.toastPanel(), sim.screens(), sim.loop()};
    Translator translator{sim.translationService(), sim.defaults(), sim.loop()};
    AITranslator aiTranslator{sim.childProcesses(), sim.fileSystem()};
    TranslateAction action{
        {sim.loop(), sim.defaults(), sim.accessibilityPermission(), sim.secureEventInput(),
         sim.workspace(), sim.windows(), sim.accessibility(), focusedText, sim.pasteboard(),
         sim.keyEventPoster(), sim.inputSources(), keyboard, toast, translator, aiTranslator}};
};

void runPresses(benchmark::State& state, Program& program) {
    for (auto _ : state) {
        state.PauseTiming();
        program.resetField();
        state.ResumeTiming();
        program.press();
    }
    state.SetLabel("target: under 200 us per press");
}

void BM_PressThroughAccessibility(benchmark::State& state) {
    Program program;
    runPresses(state, program);
}
BENCHMARK(BM_PressThroughAccessibility)->Unit(benchmark::kMicrosecond);

void BM_PressThroughKeyboard(benchmark::State& state) {
    Program program;
    program.app->accessible = false;
    runPresses(state, program);
}
BENCHMARK(BM_PressThroughKeyboard)->Unit(benchmark::kMicrosecond);

}  // namespace
