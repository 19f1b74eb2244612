#include "RunScene.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using sim::SimDesktopApp;
using sim::SimElement;
using Slot = Shortcut::Slot;

constexpr std::uint16_t usPaste = 9;

// A notes application whose text field the accessibility interface reads and writes well.
class TextFieldRun : public RunScene {
protected:
    TextFieldRun() : app(sim.desktop.launchWithTextField(notesPid, notes, u"안녕하세요")) {}

    SimElement& field() { return *app.focused; }
    void setField(std::u16string value, TextRange selection) {
        field().value = std::move(value);
        field().selection = selection;
    }

    SimDesktopApp& app;
};

TEST_F(TextFieldRun, CaretAtTheEndOfALineReplacesTheLineAsOneUndoStep) {
    const auto recorded = sim.simPasteboard.clipboardHistory.size();
    press();

    EXPECT_EQ(field().value, u"Hello");
    EXPECT_EQ(field().selection, (TextRange{5, 0}));
    EXPECT_EQ(keyDowns(), std::vector<std::uint16_t>{usPaste});
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    // Neither the translation nor the restored items reach the clipboard manager's history.
    EXPECT_EQ(sim.simPasteboard.clipboardHistory.size(), recorded);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(logLines(), (std::vector<Shown>{{400ms, doneLine(400, "ax-select+paste")}}));
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    // The caret's place: 5 units of 8 points from x 100, the first 18-point line from y 200.
    EXPECT_EQ(action.lastHint(), (Rect{140, 900 - 218, 0, 18}));

    field().undo();
    EXPECT_EQ(field().value, u"안녕하세요");
}

// A rectangle whose middle is not in the application's window is of no use to place a message.
TEST_F(TextFieldRun, AMessageGoesByTheWindowWhereTheCaretsRectangleIsOutsideIt) {
    setField(u"hello", {5, 0});
    app.windowFrame = Rect{600, 300, 500, 400};
    press();
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "바꿀 한글이 없습니다"}}));
    EXPECT_EQ(action.lastHint(), (Rect{624, 900 - 348, 0, 24}));
    app.windowFrame = Rect{50, 150, 500, 400};
    press();
    EXPECT_EQ(action.lastHint(), (Rect{140, 900 - 218, 0, 18})) << "the caret, inside the window";
}

// Firefox's editor joins a line to the one above when a paste replaces it from its start: the
// break before it goes with the selection and comes back with the translation, and only the
// Korean is translated.
TEST_F(TextFieldRun, AnEditorThatJoinsAPastedLineKeepsItsLineBreak) {
    setField(u"첫 줄\n안녕하세요", {9, 0});
    field().joinsLineOnPaste = true;
    press();
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    ASSERT_EQ(sim.simTranslation.requests.size(), 1u);
    EXPECT_EQ(sim.simTranslation.requests.front().line, "안녕하세요");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    field().undo();
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
}

struct SegmentCase {
    const char* name;
    std::u16string value;
    TextRange selection;
    std::u16string expected;
};

class TextFieldSegments : public TextFieldRun, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(TextFieldSegments, OnlyTheSegmentIsReplaced) {
    setField(GetParam().value, GetParam().selection);
    press();
    EXPECT_EQ(field().value, GetParam().expected);
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    field().undo();
    EXPECT_EQ(field().value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    , TextFieldSegments,
    ::testing::Values(SegmentCase{"CaretInTheMiddleKeepsTheRestOfTheLine",
                                  u"첫 줄\n안녕하세요 친구",
                                  {9, 0},
                                  u"첫 줄\nHello 친구"},
                      SegmentCase{"SelectionAcrossTwoLines",
                                  u"안녕하세요\n감사합니다\n끝",
                                  {0, 11},
                                  u"Hello\nThank you\n끝"},
                      SegmentCase{"SelectionPastTheEndIsCutToTheText", u"네", {0, 40}, u"Yes"}),
    CaseName());

TEST_F(TextFieldRun, TypingDuringASlowTranslationLeavesTheFieldAlone) {
    chooseTool("Hello", 3s);
    // The user puts the caret inside the line and types there.
    sim.simLoop.postAfter(1s, [this] { field().selection = {2, 0}; });
    sim.desktop.typeAt(1s, u"아");
    const auto count = sim.simPasteboard.count;
    press(Slot::quality);

    EXPECT_EQ(field().value, u"안녕아하세요");
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "AI 번역 중… (Claude Code)"},
                                            {3s, "그사이 글이 바뀌어 그대로 두었습니다"}}));
    EXPECT_EQ(sim.simToastPanel.frame().x, 140);  // near the caret the run started from
    EXPECT_EQ(logLines().back(), (Shown{3s, doneLine(3000, "ax", 2)}));
}

// What the user does while a slow translation runs, so that the run's field is no longer the
// one that would receive the write.
struct MovedOnCase {
    const char* name;
    bool toAnotherApplication;
};

class TextFieldMovedOn : public TextFieldRun, public ::testing::WithParamInterface<MovedOnCase> {};

TEST_P(TextFieldMovedOn, NothingIsWrittenAnywhere) {
    SimDesktopApp& mail = sim.desktop.launchWithTextField(502, "com.example.mail", u"Dear team");
    const std::shared_ptr<SimElement> original = app.focused;
    auto other = std::make_shared<SimElement>();
    chooseTool("Hello", 3s);
    sim.simLoop.postAfter(1s, [&] {
        if (GetParam().toAnotherApplication) {
            sim.desktop.bringToFront(mail.pid);
        } else {
            app.focus(other);
        }
    });
    const auto count = sim.simPasteboard.count;
    press(Slot::quality);

    EXPECT_EQ(original->value, u"안녕하세요");
    EXPECT_EQ(other->value, u"");
    EXPECT_EQ(mail.focused->value, u"Dear team");
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(toasts().back(), (Shown{3s, "그사이 글이 바뀌어 그대로 두었습니다"}));
}

INSTANTIATE_TEST_SUITE_P(, TextFieldMovedOn,
                         ::testing::Values(MovedOnCase{"ToAnotherApplication", true},
                                           MovedOnCase{"ToAnotherFieldOfTheSameOne", false}),
                         CaseName());

TEST_F(TextFieldRun, AnAnswerThatCleansToNothingIsAFailedAnswer) {
    chooseTool("```", 1s);
    press(Slot::quality);
    EXPECT_EQ(field().value, u"안녕하세요");
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(toasts().back(), (Shown{1s, "AI 번역에 실패했습니다. 잠시 뒤에 다시 누르십시오"}));
    const auto lines = log->messages();
    EXPECT_EQ(std::ranges::count(lines, "AI claude failed: answer empty after cleaning"), 1);
}

TEST_F(TextFieldRun, ModifiersStillHeldAfterOneAndAHalfSecondsAreWrittenAnyway) {
    sim.simKeyboard.heldModifiers = EventFlags::command | EventFlags::option;
    press();
    EXPECT_EQ(field().value, u"Hello");
    ASSERT_EQ(sim.simKeyboard.posted.size(), 2u);
    EXPECT_EQ(sim.simKeyboard.posted[0].time, 1500ms);
    EXPECT_EQ(logLines().back().text, doneLine(1900, "ax-select+paste"));
}

TEST_F(TextFieldRun, ReleasedModifiersLetTheWriteGoAtOnce) {
    sim.simKeyboard.heldModifiers = EventFlags::option;
    sim.simLoop.postAfter(100ms, [this] { sim.simKeyboard.heldModifiers = 0; });
    press();
    ASSERT_FALSE(sim.simKeyboard.posted.empty());
    EXPECT_EQ(sim.simKeyboard.posted[0].time, 105ms);  // the first 15 ms poll after the release
}

TEST_F(TextFieldRun, AClipboardManagerWritingWithinTheSettleTimeIsNotOverwritten) {
    const std::vector<PasteboardItem> managers = managersCopy();
    sim.simPasteboard.clipboardManagerWritesAt(200ms, managers);
    press();
    EXPECT_EQ(field().value, u"Hello");
    EXPECT_EQ(sim.simPasteboard.contents, managers);
}

// A clipboard owner that never answers: what it holds could not be given back after a paste.
TEST_F(TextFieldRun, AClipboardThatCannotBeSavedIsLeftAloneAndTheFieldWrittenDirectly) {
    sim.simPasteboard.ownerStalls = true;
    const auto count = sim.simPasteboard.count;
    press();
    EXPECT_EQ(field().value, u"Hello");
    EXPECT_EQ(action.lastRoute(), "ax-write");
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(TextFieldRun, AClipboardThatCannotBeSavedWithoutADirectWriteIsRefused) {
    sim.simPasteboard.ownerStalls = true;
    app.selectedTextWrite = SimDesktopApp::SelectedTextWrite::changesNothing;
    const auto count = sim.simPasteboard.count;
    press();
    EXPECT_EQ(field().value, u"안녕하세요");
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(toasts().back().text, "클립보드를 가진 프로그램이 답하지 않아 그대로 두었습니다");
}

TEST_F(TextFieldRun, AnApplicationIgnoringTheSelectionGoesToTheKeyboardRoute) {
    app.ignoresSelectedTextRange = true;
    setField(u"끝\n안녕하세요", {0, 0});  // the caret sits at the start; the line is elsewhere
    field().selection = {7, 0};
    press();

    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Shown{400ms, "AX selection did not stick → keyboard route"}));
    EXPECT_EQ(lines[1].text, doneLine(860, "keyboard"));
    EXPECT_EQ(field().value, u"끝\nHello");
    EXPECT_EQ(sim.simTranslation.requests.size(), 2u);  // the keyboard route translates again
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

TEST_F(TextFieldRun, TextWithoutHangulShowsTheMessageAtTheCaret) {
    setField(u"hello", {5, 0});
    press();
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "바꿀 한글이 없습니다"}}));
    EXPECT_EQ(sim.simToastPanel.frame().x, 140);
    EXPECT_EQ(field().value, u"hello");
    EXPECT_TRUE(keyDowns().empty());
}

TEST_F(TextFieldRun, APasswordFieldIsRefused) {
    field().role = "AXSecureTextField";
    press();
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "비밀번호 칸에서는 쓸 수 없습니다"}}));
    EXPECT_EQ(field().value, u"안녕하세요");
    EXPECT_TRUE(keyDowns().empty());
}

TEST_F(TextFieldRun, AFieldWithoutARoleOrSelectionIsNotUsable) {
    field().role.reset();
    field().reportsSelection = false;
    press();
    EXPECT_EQ(logLines().front().text, "AX not usable: role=nil");
}

TEST_F(TextFieldRun, ASlowQuickTranslationShowsProgressUntilTheEnd) {
    sim.simTranslation.latency = 1s;
    press();
    EXPECT_EQ(toasts(), (std::vector<Shown>{{350ms, "번역 중…"}}));
    EXPECT_EQ(field().value, u"Hello");
    sim.simLoop.advance(1s);
    EXPECT_FALSE(sim.simToastPanel.isVisible());  // faded out at the end of the run
}

TEST_F(TextFieldRun, AQuickTranslationUnderTheDelayShowsNoProgress) {
    sim.simTranslation.latency = 349ms;
    press();
    sim.simLoop.advance(1s);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(TextFieldRun, ASelectionBeyondTheQuickLimitIsRefusedAtOnceAndTheFieldKept) {
    std::u16string lines;
    for (int i = 0; i < 100'000; ++i) {
        lines += u"가\n";
    }
    setField(lines, {0, static_cast<std::int64_t>(lines.size())});
    press();
    EXPECT_EQ(toasts(),
              (std::vector<Shown>{
                  {0ms, "선택한 글이 너무 깁니다. 빠른 번역은 한 번에 5000자까지 합니다"}}));
    EXPECT_EQ(field().value, lines);
    EXPECT_TRUE(sim.simTranslation.requests.empty());

    // At the limit it is translated as usual.
    const std::u16string atLimit(Translator::maxCharacters, u'가');
    setField(atLimit, {0, static_cast<std::int64_t>(atLimit.size())});
    press();
    EXPECT_NE(field().value, atLimit);
    EXPECT_EQ(sim.simTranslation.requests.size(), 1U);
}

TEST_F(TextFieldRun, UnknownErrorsGiveTheGenericMessageAndAnErrorLine) {
    sim.simTranslation.failEvery = TranslationError::Kind::other;
    press();
    EXPECT_EQ(toasts(),
              (std::vector<Shown>{{0ms, "번역하지 못했습니다. 잠시 뒤에 다시 누르십시오"}}));
    const auto lines = log->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_TRUE(lines[0].message.starts_with("translate failed: "));
    EXPECT_EQ(field().value, u"안녕하세요");
    EXPECT_TRUE(settingsShown.empty());
}

TEST_F(TextFieldRun, AMissingLanguagePackOpensTheSettingsAfterTheMessage) {
    sim.simTranslation.failEvery = TranslationError::Kind::notInstalled;
    press();
    EXPECT_EQ(toasts().back().text, "영어 번역 언어팩이 필요합니다. 설정 창에서 받으십시오");
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(settingsShown.size(), 1u);
}

// With "writeMethod" "ax" the field's own write is tried before a paste.
struct DirectWriteCase {
    const char* name;
    SimDesktopApp::SelectedTextWrite write;
    std::u16string expected;
    const char* route;
    bool pasted;
    bool differs;
};

class TextFieldDirectWrite : public TextFieldRun,
                             public ::testing::WithParamInterface<DirectWriteCase> {};

TEST_P(TextFieldDirectWrite, WritesOrPastes) {
    sim.defaults().set("writeMethod", std::string("ax"));
    app.selectedTextWrite = GetParam().write;
    const auto count = sim.simPasteboard.count;
    press();

    EXPECT_EQ(field().value, GetParam().expected);
    EXPECT_EQ(action.lastRoute(), GetParam().route);
    EXPECT_EQ(!keyDowns().empty(), GetParam().pasted);
    EXPECT_EQ(sim.simPasteboard.count != count, GetParam().pasted);
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    const auto lines = log->messages();
    EXPECT_EQ(std::ranges::count(lines, "AX write result differs from expected"),
              GetParam().differs ? 1 : 0);
    EXPECT_TRUE(toasts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , TextFieldDirectWrite,
    ::testing::Values(DirectWriteCase{"Replaces", SimDesktopApp::SelectedTextWrite::replaces,
                                      u"Hello", "ax-write", false, false},
                      DirectWriteCase{"AcceptsButChangesNothing",
                                      SimDesktopApp::SelectedTextWrite::changesNothing, u"Hello",
                                      "ax-select+paste", true, false},
                      DirectWriteCase{"AppliesTheWriteAMomentLater",
                                      SimDesktopApp::SelectedTextWrite::replacesLate, u"Hello",
                                      "ax-write", false, false},
                      DirectWriteCase{"ChangesSomethingElseToo",
                                      SimDesktopApp::SelectedTextWrite::changesMore, u"Hello ",
                                      "ax-write", false, true}),
    CaseName());

TEST_F(TextFieldRun, OtherWriteMethodTextsPaste) {
    sim.defaults().set("writeMethod", std::string("AX"));
    press();
    EXPECT_EQ(action.lastRoute(), "ax-select+paste");
}

// Issue: Command plus the U.S. position of V is another command on other layouts.
TEST_F(TextFieldRun, PasteUsesTheKeyThatTypesVInTheCurrentLayout) {
    sim.simInputSources.current = sim::SimInputSources::dvorak;
    sim.simInputSources.asciiCapableLayout = sim::SimInputSources::dvorak;
    press();
    EXPECT_EQ(field().value, u"Hello");
    ASSERT_EQ(keyDowns().size(), 1u);
    EXPECT_EQ(sim.simInputSources.translateKey(sim::SimInputSources::dvorak, keyDowns()[0], 0),
              u"v");
}

TEST_F(TextFieldRun, AnUnreadableLayoutFallsBackToTheUSPositions) {
    sim.simInputSources.layoutDataAvailable = false;
    press();
    EXPECT_EQ(keyDowns(), std::vector<std::uint16_t>{usPaste});
}

TEST_F(TextFieldRun, ASyllableStillInCompositionIsPartOfTheSegment) {
    sim.simInputSources.current = sim::SimInputSources::korean;
    setField(u"안녕하세", {4, 0});
    field().composition = u"요";
    press();
    EXPECT_EQ(field().value, u"Hello");
}

// A Chromium-like application builds its tree only once asked.
class ElectronRun : public RunScene {
protected:
    ElectronRun() : app(sim.desktop.launchWithTextField(notesPid, notes, u"안녕하세요")) {
        app.treeNeedsManualAccessibility = true;
        app.acceptsManualAccessibility = true;
    }
    SimDesktopApp& app;
};

TEST_F(ElectronRun, TheTreeIsSwitchedOnOnceAndReadAfter350ms) {
    press();
    EXPECT_EQ(app.focused->value, u"Hello");
    EXPECT_EQ(app.manualAccessibilityRequests, 1);
    EXPECT_EQ(logLines().back().text, doneLine(750, "ax-select+paste"));

    app.focused->value = u"감사합니다";
    app.focused->selection = {5, 0};
    press();
    EXPECT_EQ(app.focused->value, u"Thank you");
    EXPECT_EQ(app.manualAccessibilityRequests, 1);
    EXPECT_EQ(logLines().back().text, doneLine(400, "ax-select+paste"));
}

}  // namespace
}  // namespace tervala::testing
