#include "settings/SettingsScene.h"

using namespace std::chrono_literals;

namespace tervala::testing {
namespace {

using Policy = Application::ActivationPolicy;

class SettingsWindowTest : public SettingsScene {
protected:
    std::size_t runningTimers() const {
        return static_cast<std::size_t>(
            std::count_if(desktop.simTimers.timers.begin(), desktop.simTimers.timers.end(),
                          [](const auto& timer) { return timer.isValid(); }));
    }
};

TEST_F(SettingsWindowTest, ShowingMakesOneWindowInFrontWithItsTitleAndStyle) {
    desktop.simBundleInfo.values["CFBundleDisplayName"] = std::string("테르발라");
    SettingsWindow named{modelPorts(), windowPorts(), host()};
    named.show();
    named.show();
    settle();
    ASSERT_EQ(desktop.simWindows.visibleWindows().size(), 1u);
    EXPECT_EQ(window().title(), "테르발라 설정");
    EXPECT_EQ(window().style(), (WindowStyle{.resizable = false}));
    EXPECT_EQ(window().content().decoration.width, 500);
    EXPECT_EQ(window().timesCentered(), 1);
    EXPECT_EQ(desktop.windows().keyWindow(), &window());
    EXPECT_EQ(desktop.simApplication.activationPolicy, Policy::regular);
    EXPECT_EQ(desktop.simApplication.activations, 2);
}

TEST_F(SettingsWindowTest, TwoShowsPollWithOneTimerAndReopeningStartsANewOne) {
    settings.show();
    settings.show();
    settle();
    EXPECT_EQ(desktop.simTimers.timers.size(), 1u);
    EXPECT_EQ(desktop.simTimers.timers[0].interval, 1500ms);

    window().close();
    EXPECT_EQ(runningTimers(), 0u);
    EXPECT_EQ(desktop.simApplication.activationPolicy, Policy::accessory);

    settings.show();
    EXPECT_EQ(desktop.simTimers.timers.size(), 2u);
    EXPECT_EQ(runningTimers(), 1u);
    EXPECT_EQ(desktop.simApplication.activationPolicy, Policy::regular);
}

TEST_F(SettingsWindowTest, PollingFollowsThePermissionOnlyWhileOpen) {
    desktop.simPermission.trusted = false;
    settings.show();
    settle();
    EXPECT_TRUE(shows("button \"설정 열기\""));

    desktop.simPermission.trusted = true;
    desktop.simLoop.advance(1500ms);
    EXPECT_TRUE(shows("text \"권한과 언어팩이 준비되었습니다.\""));

    window().close();
    desktop.simPermission.trusted = false;
    desktop.simLoop.advance(10s);
    EXPECT_TRUE(model().trusted());
}

TEST_F(SettingsWindowTest, AMovedWindowReopensWhereItWasLeftWithItsState) {
    settings.show();
    settle();
    window().moveTo({10, 20});
    ASSERT_TRUE(window().focusEditor());
    desktop.simWindows.type(u"안녕");
    model().toggleRecording(Shortcut::Slot::quick);
    press(keyA);
    window().close();

    settings.show();
    EXPECT_EQ(window().origin(), (Point{10, 20}));
    EXPECT_TRUE(shows("editor \"안녕\""));
    EXPECT_TRUE(shows("⌘ · ⌥ · ⌃ 중 하나를 누른 채로 누르십시오"));
}

}  // namespace
}  // namespace tervala::testing
