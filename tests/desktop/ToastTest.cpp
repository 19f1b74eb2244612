#include <gtest/gtest.h>

#include <algorithm>

#include "Tervala/desktop/Toast.h"
#include "platform/sim/SimPlatform.h"

using namespace std::chrono_literals;
using tervala::Rect;
using tervala::Screen;
using tervala::Toast;
using tervala::sim::SimToastPanel;
using Change = SimToastPanel::Change;

namespace {

// "Hello" measures 5 × 7 by 16 in the sim, so the panel is 63 by 32.
constexpr double width = 63;
constexpr double height = 32;

class ToastTest : public ::testing::Test {
protected:
    ToastTest() {
        // A primary screen with a Dock below, and a second screen to its right.
        sim.simScreens.list = {{{0, 0, 1440, 900}, {0, 70, 1440, 805}},
                               {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}}};
    }

    SimToastPanel& panel() { return sim.simToastPanel; }
    std::optional<tervala::Duration> lastTime(Change change) {
        const auto& events = panel().events;
        const auto last = std::find_if(events.rbegin(), events.rend(),
                                       [&](const auto& event) { return event.change == change; });
        return last == events.rend() ? std::nullopt : std::optional(last->time);
    }

    tervala::sim::SimPlatform sim;
    Toast toast{sim.toastPanel(), sim.screens(), sim.loop()};
};

TEST_F(ToastTest, PlacementNearTheAnchor) {
    struct Case {
        const char* name;
        std::optional<Rect> anchor;
        tervala::Point mouse;
        tervala::Point origin;
    };
    const Case cases[] = {
        {"below", Rect{300, 400, 0, 18}, {}, {300, 400 - height - 8}},
        {"flipped above", Rect{300, 90, 0, 18}, {}, {300, 90 + 18 + 8}},
        {"pulled in from the right",
         Rect{1420, 400, 0, 18},
         {},
         {1440 - width - 8, 400 - height - 8}},
        {"pulled in from the left", Rect{3, 400, 0, 18}, {}, {8, 400 - height - 8}},
        {"second screen", Rect{3000, 60, 0, 18}, {}, {3000, 60 - height - 8}},
        {"off every screen", Rect{-500, 400, 0, 18}, {}, {8, 400 - height - 8}},
        {"no anchor: the mouse", std::nullopt, {2000, 500}, {2000, 500 - height - 8}},
    };
    for (const Case& c : cases) {
        sim.simScreens.mouse = c.mouse;
        toast.present("Hello", c.anchor);
        EXPECT_EQ(panel().frame(), (Rect{c.origin.x, c.origin.y, width, height})) << c.name;
    }
}

TEST_F(ToastTest, OffScreenAnchorUsesTheMainScreen) {
    sim.simScreens.mainIndex = 1;
    toast.present("Hello", Rect{-500, 400, 0, 18});
    EXPECT_EQ(panel().frame().x, 1440 + 8);
}

TEST_F(ToastTest, AMessageWiderThanTheScreenKeepsTheRightMargin) {
    sim.simScreens.list = {{{0, 0, 100, 900}, {0, 0, 100, 900}}};
    toast.present("Hello", Rect{50, 400, 0, 18});
    EXPECT_EQ(panel().frame().x, 100 - width - 8);
}

TEST_F(ToastTest, NoScreenAtAllPlacesItAtTheAnchor) {
    sim.simScreens.list.clear();
    sim.simScreens.mainIndex.reset();
    toast.present("Hello", Rect{300, 400, 0, 18});
    EXPECT_EQ(panel().frame(), (Rect{300, 400 - height - 8, width, height}));
    EXPECT_TRUE(panel().isVisible());
}

TEST_F(ToastTest, PanelIsMadeOnceAndShownWithoutActivating) {
    EXPECT_FALSE(panel().style);
    toast.present("하나", std::nullopt);
    toast.present("둘", std::nullopt);
    ASSERT_TRUE(panel().style);
    EXPECT_EQ(panel().style->contentSize, (tervala::Size{200, 34}));
    EXPECT_EQ(panel().style->cornerRadius, 10);
    EXPECT_EQ(panel().style->fontSize, 13);
    EXPECT_EQ(std::count_if(panel().events.begin(), panel().events.end(),
                            [](const SimToastPanel::Event& e) { return e.change == Change::made; }),
              1);
    EXPECT_EQ(panel().text(), "둘");
    EXPECT_EQ(panel().alphaValue(), 1);
}

TEST_F(ToastTest, ShowFadesOutAfterItsTime) {
    toast.show("Hello", std::nullopt, 2.2);
    EXPECT_TRUE(toast.hideWork());
    sim.simLoop.advance(2200ms);
    EXPECT_EQ(lastTime(Change::fade), 2200ms);
    EXPECT_FALSE(toast.hideWork());
    sim.simLoop.advance(250ms);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(lastTime(Change::orderOut), 2450ms);
    EXPECT_EQ(panel().alphaValue(), 0);
}

TEST_F(ToastTest, ASecondShowReplacesTheFirstTimer) {
    toast.show("첫째", std::nullopt, 2.2);
    sim.simLoop.advance(1s);
    toast.show("둘째", std::nullopt, 2.2);
    sim.simLoop.advance(2199ms);
    EXPECT_FALSE(lastTime(Change::fade));
    sim.simLoop.advance(1ms);
    EXPECT_EQ(lastTime(Change::fade), 3200ms);
    sim.simLoop.advance(250ms);
    EXPECT_EQ(lastTime(Change::orderOut), 3450ms);
}

TEST_F(ToastTest, PresentAfterShowStaysUntilFadeOut) {
    toast.show("끝", std::nullopt, 2.2);
    toast.present("번역 중…", std::nullopt);
    EXPECT_FALSE(toast.hideWork());
    sim.simLoop.advance(10s);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().alphaValue(), 1);
    toast.fadeOut();
    sim.simLoop.advance(250ms);
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(ToastTest, ShowDuringAFadeKeepsThePanel) {
    toast.present("번역 중…", std::nullopt);
    toast.fadeOut();
    sim.simLoop.advance(100ms);
    toast.show("실패", std::nullopt, 2.2);
    EXPECT_EQ(panel().alphaValue(), 1);
    sim.simLoop.advance(150ms);  // the old fade ends
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().text(), "실패");
    EXPECT_EQ(panel().alphaValue(), 1);
    sim.simLoop.advance(2050ms);
    EXPECT_EQ(lastTime(Change::fade), 2300ms);
    sim.simLoop.advance(250ms);
    EXPECT_FALSE(panel().isVisible());
}

TEST_F(ToastTest, PresentDuringAFadeKeepsTheProgressMessage) {
    toast.show("끝", std::nullopt, 2.2);
    toast.fadeOut();
    sim.simLoop.advance(100ms);
    toast.present("번역 중…", std::nullopt);
    sim.simLoop.advance(5s);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().alphaValue(), 1);
}

TEST_F(ToastTest, FadeOutWhileTimedStartsAtOnceAndClearsTheHide) {
    toast.show("Hello", std::nullopt, 2.2);
    toast.fadeOut();
    EXPECT_FALSE(toast.hideWork());
    EXPECT_EQ(lastTime(Change::fade), 0ms);
    sim.simLoop.advance(5s);
    EXPECT_EQ(std::count_if(panel().events.begin(), panel().events.end(),
                            [](const SimToastPanel::Event& e) { return e.change == Change::fade; }),
              1);
}

TEST_F(ToastTest, FadeOutOfAHiddenPanelDoesNothing) {
    toast.fadeOut();
    EXPECT_TRUE(panel().events.empty());
    toast.show("Hello", std::nullopt, 1);
    sim.simLoop.advance(2s);
    const std::size_t seen = panel().events.size();
    toast.fadeOut();
    EXPECT_EQ(panel().events.size(), seen);
}

TEST_F(ToastTest, ATimerOutlivingTheToastDoesNothing) {
    {
        Toast shortLived{sim.toastPanel(), sim.screens(), sim.loop()};
        shortLived.show("Hello", std::nullopt, 1);
        shortLived.fadeOut();
    }
    sim.simLoop.advance(5s);
    EXPECT_TRUE(panel().isVisible());  // its fade completion found the toast gone
}

}  // namespace
