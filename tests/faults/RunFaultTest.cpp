// Whole runs under load or against a hung application, through both routes: a huge pasteboard
// item comes back unchanged, presses during a run leave no trace, and a hung application costs
// one messaging timeout and gets no keys.
#include <cstring>

#include "faults/FaultScene.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using Slot = Shortcut::Slot;

// The field in front answers the accessibility interface, or only the keyboard route can reach it.
struct RouteCase {
    const char* name;
    bool accessible;
};

class RouteFaults : public FaultScene, public ::testing::WithParamInterface<RouteCase> {
protected:
    RouteFaults() { app.accessible = GetParam().accessible; }
};

// A pattern whose length is prime, so that a shifted or truncated copy cannot match it.
constexpr std::size_t patternSize = 4093;
constexpr std::size_t hugeSize = std::size_t{100} << 20;

Data hugeData() {
    Data pattern(patternSize);
    for (std::size_t i = 0; i < patternSize; ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    Data data(hugeSize);
    for (std::size_t at = 0; at < hugeSize; at += patternSize) {
        std::memcpy(data.data() + at, pattern.data(), std::min(patternSize, hugeSize - at));
    }
    return data;
}

bool isHugeData(const Data& data) {
    if (data.size() != hugeSize) {
        return false;
    }
    for (std::size_t at = patternSize; at < hugeSize; at += patternSize) {
        if (std::memcmp(data.data() + at, data.data(), std::min(patternSize, hugeSize - at)) != 0) {
            return false;
        }
    }
    return data[1] == 131 + 7;
}

TEST_P(RouteFaults, AHundredMebibyteItemComesBackByteForByte) {
    sim.simPasteboard.setContents({{{"public.tiff", hugeData()}}});
    pressExpectingAnEnd();
    EXPECT_EQ(app.focused->value, english);
    const std::vector<PasteboardItem> items = clipboardWithoutMarkers();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].size(), 1u);
    EXPECT_EQ(items[0][0].type, "public.tiff");
    EXPECT_TRUE(isHugeData(items[0][0].data));
}

// What a user and the log see of one run.
struct Trace {
    std::vector<std::string> toasts;
    std::vector<std::string> logLines;
    std::vector<bool> busyChanges;
    std::u16string field;
    std::vector<PasteboardItem> clipboard;
    bool operator==(const Trace&) const = default;
};

struct PressCase {
    const char* name;
    bool accessible;
    Slot slot;
};

class PressesDuringARun : public FaultScene, public ::testing::WithParamInterface<PressCase> {
public:
    PressesDuringARun() {
        app.accessible = GetParam().accessible;
        sim.simTranslation.latency = 700ms;
        chooseTool("Hello", 700ms);
    }
    void TestBody() override {}

    Trace pressAndTrace(bool withPressesEvery10ms) {
        if (withPressesEvery10ms) {
            pressEvery10ms(Slot::quick);
        }
        pressExpectingAnEnd(GetParam().slot);
        Trace trace{{}, {}, busyChanges, app.focused->value, clipboardWithoutMarkers()};
        for (const Shown& toast : toasts()) {
            trace.toasts.push_back(std::to_string(toast.time / 1ms) + " " + toast.text);
        }
        for (const Shown& line : logLines()) {
            trace.logLines.push_back(std::to_string(line.time / 1ms) + " " + line.text);
        }
        return trace;
    }

private:
    // Alternates the slots, for as long as the run lasts.
    void pressEvery10ms(Slot slot) {
        sim.simLoop.postAfter(10ms, [this, slot] {
            if (action.isBusy()) {
                action.run(slot);
                pressEvery10ms(slot == Slot::quick ? Slot::quality : Slot::quick);
            }
        });
    }
};

TEST_P(PressesDuringARun, AreDroppedWithoutATrace) {
    const Trace pressedOver = pressAndTrace(true);
    const Trace alone = PressesDuringARun().pressAndTrace(false);
    EXPECT_EQ(pressedOver, alone);
    EXPECT_EQ(alone.field, english);
}

INSTANTIATE_TEST_SUITE_P(
    , PressesDuringARun,
    ::testing::Values(PressCase{"QuickOnTheAccessibilityRoute", true, Slot::quick},
                      PressCase{"QualityOnTheAccessibilityRoute", true, Slot::quality},
                      PressCase{"QuickOnTheKeyboardRoute", false, Slot::quick},
                      PressCase{"QualityOnTheKeyboardRoute", false, Slot::quality}),
    CaseName());

struct HangCase {
    const char* name;
    bool namesItsFocusFirst;
    friend void PrintTo(const HangCase& given, std::ostream* out) { *out << given.name; }
};

class HungApplication : public FaultScene, public ::testing::WithParamInterface<HangCase> {};

// A hung application takes neither questions nor keys: keys would wait in its queue and act
// once it runs again, on whatever has the focus then. The first unanswered question ends the run.
TEST_P(HungApplication, CostsOneMessagingTimeoutAndGetsNoKeys) {
    app.windowFrame = Rect{300, 200, 800, 500};
    if (GetParam().namesItsFocusFirst) {
        app.beforeAnswering = [this](sim::SimElement&, std::string_view, bool) {
            app.answers = false;
        };
    } else {
        app.answers = false;
    }
    for (int press = 0; press < 2; ++press) {
        pressExpectingAnEnd();
        EXPECT_EQ(logLines().back().text, doneLine(500, "ax"));
        EXPECT_EQ(toasts().back().text, "프로그램이 응답하지 않아 그대로 두었습니다");
        // Below the top of its window (900 high screen, bottom-left origin), not at the mouse.
        EXPECT_EQ(action.lastHint(), (Rect{324, 900 - 248, 0, 24}));
    }
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(app.focused->value, korean);
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

INSTANTIATE_TEST_SUITE_P(, HungApplication,
                         ::testing::Values(HangCase{"FromTheStart", false},
                                           HangCase{"OnceItNamedItsFocus", true}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(, RouteFaults,
                         ::testing::Values(RouteCase{"AccessibilityRoute", true},
                                           RouteCase{"KeyboardRoute", false}),
                         CaseName());

}  // namespace
}  // namespace tervala::testing
