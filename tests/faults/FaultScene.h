#pragma once

#include <map>
#include <string>

#include "run/RunScene.h"
#include "support/Utf16.h"

namespace tervala::testing {

// A run on the simulated desktop with something going wrong, and the promises every run keeps
// whatever went wrong.
class FaultScene : public RunScene {
public:
    static constexpr const char16_t* korean = u"첫 줄\n안녕하세요";
    static constexpr const char16_t* english = u"첫 줄\nHello";

protected:
    // A notes application whose field ends in a Korean line, the caret after it.
    FaultScene() : app(sim.desktop.launchWithTextField(notesPid, notes, korean)) {}

    // Presses and checks that the run ended, the busy flag went on and off exactly once, and
    // the settings are as they were.
    void pressExpectingAnEnd(Shortcut::Slot slot = Shortcut::Slot::quick) {
        const auto settings = sim.memoryDefaults.dictionary();
        busyChanges.clear();
        press(slot);
        EXPECT_FALSE(action.isBusy());
        EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
        EXPECT_EQ(sim.memoryDefaults.dictionary(), settings);
    }
    // The field holds the user's text, or exactly its translation.
    void expectFieldIntactOrTranslated() const {
        EXPECT_TRUE(app.focused->value == korean || app.focused->value == english)
            << utf8(app.focused->value);
    }

    sim::SimDesktopApp& app;
};

}  // namespace tervala::testing
