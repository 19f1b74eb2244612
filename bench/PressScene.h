#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Tervala/app/AppDelegate.h"
#include "Tervala/app/Program.h"
#include "platform/sim/SimPlatform.h"

namespace tervala::bench {

// The whole program on a simulated desktop whose front application has a field holding Korean,
// pressed through the quick slot; every wait is virtual, so only the program's own work costs.
class PressScene {
public:
    enum class Route { accessibility, keyboard };

    PressScene() {
        sim.simPermission.trusted = true;
        sim.memoryDefaults.set(AppDelegate::didFirstLaunchKey, true);
        notes = &sim.desktop.launchWithTextField(501, "com.example.notes", u"");
        sim.simPasteboard.setContents({{{Pasteboard::plainTextType, dataOf("메모")},
                                        {"public.html", dataOf("<p>메모</p>")}}});
    }

    // Builds the program and launches it as the entry point does.
    void launch() {
        program.emplace(sim);
        program->launch();
        sim.simLoop.advance(std::chrono::seconds(1));
    }

    // Puts the field back as the user left it and forgets what the sim recorded, so that
    // repeated presses meet the same scene and the sim's records do not grow.
    void reset(Route route) {
        notes->accessible = route == Route::accessibility;
        sim::SimElement& field = *notes->focused;
        field.value = lines + u"\n안녕하세요";
        field.selection = {static_cast<std::int64_t>(field.value.size()), 0};
        field.undoHistory.clear();
        sim.simKeyboard.posted.clear();
        sim.simToastPanel.events.clear();
        sim.simTranslation.requests.clear();
        sim.simPasteboard.clipboardHistory.clear();
        sim.simInputSources.selections.clear();
    }

    // One press, run to its end and past the final toast.
    void press() {
        TranslateAction& action = program->translateAction();
        action.run(Shortcut::Slot::quick);
        sim.simLoop.runUntil([&action] { return !action.isBusy(); }, std::chrono::hours(1));
        sim.simLoop.advance(std::chrono::seconds(3));
    }

    // True when the last press really replaced the line before the caret by its English.
    bool translated() const { return notes->focused->value == lines + u"\nHello"; }

    // What the field holds above the line that is translated.
    std::u16string lines = u"첫 줄";

    sim::SimPlatform sim;
    sim::SimDesktopApp* notes = nullptr;
    std::optional<Program> program;
};

}  // namespace tervala::bench
