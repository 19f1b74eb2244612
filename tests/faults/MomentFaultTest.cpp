// A fault that strikes at every moment of a run, through both routes: each moment is its own
// scene, and every scene keeps the promises of a run.
#include <gmock/gmock.h>

#include <functional>

#include "faults/FaultScene.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

// Every timing of a run is a multiple of this, so each step lands on or between its events.
constexpr Duration step = 5ms;
constexpr Duration translationLatency = 100ms;

// From the keyboard route's blind copy until it reads the count back, another program's copy
// cannot be told from the application's answer and is taken for it.
bool waitsForItsBlindCopy(bool accessible, Duration moment) {
    return !accessible && moment <= 255ms;
}

class MomentScene : public FaultScene {
public:
    explicit MomentScene(bool accessible) {
        app.accessible = accessible;
        sim.simTranslation.latency = translationLatency;
    }
    void TestBody() override {}
    // Whatever the program wrote into the field, the application's own undo takes back.
    void expectAtMostOneUndoFromIntact() {
        sim::SimElement& field = *app.focused;
        if (field.value != korean) {
            EXPECT_EQ(field.undoHistory.size(), 1U);
            field.undo();
        }
        EXPECT_EQ(utf8(field.value), utf8(korean));
    }
    using FaultScene::app;
    using FaultScene::clipboardWithoutMarkers;
    using FaultScene::expectFieldIntactOrTranslated;
    using FaultScene::managersCopy;
    using FaultScene::pressExpectingAnEnd;
    using FaultScene::sim;
    using FaultScene::userClipboard;
};

struct MomentCase {
    const char* name;
    std::function<void(MomentScene&, Duration)> strikeAt;
    // What the pasteboard holds at the end, without the program's markers.
    std::vector<PasteboardItem> clipboard;
    bool writesThePasteboard = false;
};

class FaultAtEveryMoment : public ::testing::TestWithParam<MomentCase> {};

TEST_P(FaultAtEveryMoment, KeepsThePromisesOfARun) {
    for (const bool accessible : {true, false}) {
        const Duration length = [&] {
            MomentScene clean(accessible);
            clean.pressExpectingAnEnd();
            return clean.sim.simLoop.now();
        }();
        for (Duration moment{0}; moment <= length; moment += step) {
            SCOPED_TRACE((accessible ? "accessibility route at " : "keyboard route at ") +
                         std::to_string(moment / 1ms) + "ms");
            MomentScene scene(accessible);
            GetParam().strikeAt(scene, moment);
            scene.pressExpectingAnEnd();
            if (GetParam().writesThePasteboard && waitsForItsBlindCopy(accessible, moment)) {
                scene.expectAtMostOneUndoFromIntact();
                EXPECT_THAT(scene.clipboardWithoutMarkers(),
                            ::testing::AnyOf(GetParam().clipboard, MomentScene::userClipboard()));
            } else {
                scene.expectFieldIntactOrTranslated();
                EXPECT_EQ(scene.clipboardWithoutMarkers(), GetParam().clipboard);
            }
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , FaultAtEveryMoment,
    ::testing::Values(
        // Another program's copy is never overwritten: the snapshot took it, or the program
        // leaves the pasteboard to it.
        MomentCase{"AnotherProgramCopies",
                   [](MomentScene& scene, Duration at) {
                       scene.sim.simPasteboard.clipboardManagerWritesAt(
                           at, MomentScene::managersCopy());
                   },
                   MomentScene::managersCopy(), true},
        MomentCase{"TheApplicationStopsAnswering",
                   [](MomentScene& scene, Duration at) {
                       scene.sim.simLoop.postAfter(at, [&scene] { scene.app.answers = false; });
                   },
                   MomentScene::userClipboard()},
        // Revoking the permission cuts the program off the accessibility interface.
        MomentCase{"ThePermissionIsRevoked",
                   [](MomentScene& scene, Duration at) {
                       scene.sim.simLoop.postAfter(
                           at, [&scene] { scene.sim.simPermission.trusted = false; });
                   },
                   MomentScene::userClipboard()}),
    CaseName());

}  // namespace
}  // namespace tervala::testing
