#include "RunScene.h"
#include "testing/CaseName.h"

#include "platform/ViewNode.h"

namespace tervala::testing {
namespace {

using Slot = Shortcut::Slot;
using sim::SimTextView;
using sim::SimWindow;

// The checks a press passes before a run starts, with a plain text field in front.
class PressChecks : public RunScene {
protected:
    PressChecks() { sim.desktop.launchWithTextField(notesPid, notes, u"안녕하세요"); }
};

TEST_F(PressChecks, ASecondPressWhileBusyLeavesNoTrace) {
    sim.simTranslation.latency = 1s;
    action.run(Slot::quick);
    sim.simLoop.advance(100ms);
    action.run(Slot::quick);
    sim.simLoop.runUntil([this] { return !action.isBusy(); }, 1h);
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(log->messages().size(), 1u);
    EXPECT_EQ(sim.simTranslation.requests.size(), 1u);
}

TEST_F(PressChecks, QualityWithoutAToolOpensTheSettings) {
    press(Slot::quality);
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, AIError::notConnected().what()}}));
    EXPECT_EQ(sim.simToastPanel.frame().x, sim.simScreens.mouse.x);  // no field rectangle
    EXPECT_EQ(settingsShown.size(), 1u);
    EXPECT_EQ(action.mode(), Slot::quick);
    EXPECT_TRUE(busyChanges.empty());
    sim.simLoop.advance(2200ms);
    EXPECT_EQ(sim.simToastPanel.events.back().change, sim::SimToastPanel::Change::fade);
}

struct RefusalCase {
    const char* name;
    bool trusted;
    bool secureInput;
    const char* message;
    bool opensSettings;
};

class PressRefusals : public PressChecks, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PressRefusals, RefuseBeforeBusy) {
    chooseTool("Hello", 0s);
    for (Slot slot : Shortcut::allSlots) {
        sim.simPermission.trusted = GetParam().trusted;
        sim.simSecureEventInput.enabled = GetParam().secureInput;
        settingsShown.clear();
        press(slot);
        EXPECT_EQ(toasts().back().text, GetParam().message);
        EXPECT_EQ(settingsShown.size(), GetParam().opensSettings ? 1u : 0u);
        EXPECT_EQ(action.mode(), slot);
    }
    EXPECT_TRUE(busyChanges.empty());
    EXPECT_EQ(sim.desktop.focusedElement()->value, u"안녕하세요");
}

INSTANTIATE_TEST_SUITE_P(, PressRefusals,
                         ::testing::Values(RefusalCase{"NoPermission", false, false,
                                                       "먼저 '손쉬운 사용' 권한을 켜십시오", true},
                                           RefusalCase{"SecureInput", true, true,
                                                       "비밀번호 칸에서는 쓸 수 없습니다", false}),
                         CaseName());

TEST_F(PressChecks, NoFrontApplicationEndsSilently) {
    sim.desktop.frontPid.reset();
    press();
    EXPECT_TRUE(busyChanges.empty());
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(PressChecks, AnApplicationWithoutBundleIdIsLoggedAsQuestionMark) {
    sim.desktop.launchWithTextField(502, std::nullopt, u"네");
    sim.desktop.bringToFront(502);
    press();
    EXPECT_EQ(log->messages().back(), doneLine(400, "ax-select+paste", 1, "?"));
}

TEST_F(PressChecks, QualityNamesTheToolAndWritesItsAnswer) {
    chooseTool("Hello there", 2s);
    press(Slot::quality);
    EXPECT_EQ(sim.desktop.focusedElement()->value, u"Hello there");
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().front(), (Shown{0ms, "AI 번역 중… (Claude Code)"}));
    EXPECT_EQ(log->messages().back(), doneLine(2400, "ax-select+paste", 2));
    EXPECT_EQ(action.mode(), Slot::quality);
}

TEST_F(PressChecks, AToolRemovedAfterThePressIsCalledAI) {
    chooseTool("Hello", 1s);
    action.run(Slot::quality);
    AIProvider::setSelected(sim.defaults(), std::nullopt);
    sim.simLoop.runUntil([this] { return !action.isBusy(); }, 1h);
    EXPECT_EQ(toasts().front().text, "AI 번역 중… (AI)");
    EXPECT_EQ(toasts().back().text, AIError::notConnected().what());
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(settingsShown.size(), 1u);
}

TEST(TranslateActionDescribe, EachErrorHasItsMessage) {
    int opened = 0;
    const auto describe = [&opened](auto error) {
        return TranslateAction::describe(std::make_exception_ptr(error), [&opened] { ++opened; });
    };
    EXPECT_EQ(describe(TranslationError(TranslationError::Kind::unsupportedLanguagePairing)),
              "영어 번역 언어팩이 필요합니다. 설정 창에서 받으십시오");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(describe(TranslationError(TranslationError::Kind::nothingToTranslate)),
              "바꿀 한글이 없습니다");
    EXPECT_EQ(describe(AIError::timeout()), AIError::timeout().what());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(describe(std::runtime_error("disk")),
              "번역하지 못했습니다. 잠시 뒤에 다시 누르십시오");
    EXPECT_EQ(TranslateAction::describe(std::make_exception_ptr(42)),
              "번역하지 못했습니다. 잠시 뒤에 다시 누르십시오");
}

// The program itself is in front, with the settings window's try-out field focused.
class OwnWindowRun : public RunScene {
protected:
    OwnWindowRun() : window(dynamic_cast<SimWindow&>(sim.windows().makeWindow())) {
        sim.desktop.launch(sim.simWorkspace.ownPid, "com.tolka.tervala");
        window.setContent(vstack(Alignment::leading, 8, {TextEditor{}}));
        window.makeKeyAndOrderFront();
        window.focusEditor();
        editor().type(u"안녕하세요");
    }

    SimTextView& editor() { return *window.editor(); }

    SimWindow& window;
};

TEST_F(OwnWindowRun, TheTranslationIsOneUndoStep) {
    press();
    EXPECT_EQ(editor().string(), u"Hello");
    EXPECT_EQ(action.lastRoute(), "own");
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(sim.simKeyboard.posted.empty());
    EXPECT_TRUE(editor().undo());
    EXPECT_EQ(editor().string(), u"안녕하세요");
}

TEST_F(OwnWindowRun, ANonEditableFocusAsksForAWritingField) {
    editor().editable = false;
    press();
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "글을 쓰는 칸에서 누르십시오"}}));
    EXPECT_EQ(editor().string(), u"안녕하세요");
}

TEST_F(OwnWindowRun, TextChangedDuringTheTranslationIsLeftAlone) {
    sim.simTranslation.latency = 1s;
    sim.simLoop.postAfter(500ms, [this] {
        editor().select({0, 0});
        editor().type(u"아");
    });
    press();
    EXPECT_EQ(editor().string(), u"아안녕하세요");
    EXPECT_EQ(toasts().back(), (Shown{1s, "그사이 글이 바뀌어 그대로 두었습니다"}));
}

TEST_F(OwnWindowRun, AnotherApplicationInFrontAfterTheTranslationIsLeftAlone) {
    sim.desktop.launchWithTextField(notesPid, notes, u"메모");
    sim.simTranslation.latency = 1s;
    sim.simLoop.postAfter(500ms, [this] { sim.desktop.bringToFront(notesPid); });
    press();
    EXPECT_EQ(editor().string(), u"안녕하세요");
    EXPECT_EQ(sim.desktop.application(notesPid)->focused->value, u"메모");
    EXPECT_EQ(toasts().back().text, "그사이 글이 바뀌어 그대로 두었습니다");
}

TEST_F(OwnWindowRun, AnEditorGoneDuringTheTranslationIsNotWritten) {
    sim.simTranslation.latency = 1s;
    sim.simLoop.postAfter(500ms, [this] { window.setContent(text("없음")); });
    press();
    EXPECT_EQ(toasts().back().text, "그사이 글이 바뀌어 그대로 두었습니다");
}

}  // namespace
}  // namespace tervala::testing
