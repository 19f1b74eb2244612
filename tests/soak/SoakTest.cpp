// Ten thousand presses on one simulated desktop, across both routes and both slots, with faults
// injected at random (seeded, so a failure replays): after each press the promises of a run
// still hold.
#include <random>

#include "faults/FaultScene.h"

namespace tervala::testing {
namespace {

constexpr unsigned seed = 20240610;
constexpr int presses = 10000;

class Soak : public FaultScene {
protected:
    Soak() {
        chooseTool("Hello", 0s);
        sim.simTranslation.latency = 20ms;
    }

    // Sets the scene of one press and gives whether another program copies during it.
    bool prepare(std::mt19937& random) {
        const auto chance = [&random](int percent) {
            return std::uniform_int_distribution(0, 99)(random) < percent;
        };
        const auto moment = [&random] {
            return std::chrono::milliseconds(std::uniform_int_distribution(0, 1200)(random));
        };
        app.focused->value = korean;
        app.focused->selection = {9, 0};
        app.answers = true;
        app.accessible = chance(60);
        sim.simPasteboard.setContents(userClipboard());
        sim.simTranslation.failEvery.reset();
        if (chance(10)) {
            sim.simTranslation.failEvery = TranslationError::Kind::other;
        }
        sim::SimTool tool;
        tool.answer = "Hello";
        tool.delay = moment();
        tool.exitStatus = chance(10) ? 1 : 0;
        tool.neverExits = chance(3);
        sim.simProcesses.install(sim.simFiles.home + "/.local/bin/claude", tool);
        if (chance(10)) {
            sim.simLoop.postAfter(moment(), [this] { app.answers = false; });
        }
        if (chance(20)) {
            // A press during the run, which is to leave no trace.
            sim.simLoop.postAfter(moment(), [this] {
                if (action.isBusy()) {
                    action.run(Shortcut::Slot::quick);
                }
            });
        }
        // The keyboard route cannot tell another program's copy from its own while it waits.
        const bool copiesElsewhere = app.accessible && chance(15);
        if (copiesElsewhere) {
            sim.simPasteboard.clipboardManagerWritesAt(sim.simLoop.now() + moment(),
                                                       managersCopy());
        }
        return copiesElsewhere;
    }
};

TEST_F(Soak, EveryPressKeepsThePromisesOfARun) {
    std::mt19937 random(seed);
    const std::size_t toolFiles = sim.simFiles.files.size();
    for (int i = 0; i < presses && !HasFailure(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", press " + std::to_string(i));
        const bool copiesElsewhere = prepare(random);
        const auto slot = std::bernoulli_distribution(0.5)(random) ? Shortcut::Slot::quick
                                                                   : Shortcut::Slot::quality;
        pressExpectingAnEnd(slot);
        // Whatever the run left pending (a dropped press, a late copy) happens before the next.
        sim.simLoop.advance(3s);
        EXPECT_FALSE(action.isBusy());
        expectFieldIntactOrTranslated();
        EXPECT_EQ(clipboardWithoutMarkers(), copiesElsewhere ? managersCopy() : userClipboard());
        EXPECT_EQ(sim.simFiles.files.size(), toolFiles);  // no answer file left behind
    }
}

}  // namespace
}  // namespace tervala::testing
