#include "RunScene.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using sim::SimDesktopApp;
using sim::SimElement;

constexpr std::uint16_t usCopy = 8;
constexpr std::uint16_t usPaste = 9;
constexpr std::uint16_t upArrow = 126;
constexpr std::uint16_t rightArrow = 124;

// An application without any accessibility support: only its own commands reach the field.
class NoAccessibilityRun : public RunScene {
protected:
    NoAccessibilityRun()
        : app(sim.desktop.launchWithTextField(notesPid, notes, u"첫 줄\n안녕하세요")) {
        app.accessible = false;
    }

    SimElement& field() { return *app.focused; }
    std::vector<Duration> keyTimes() const {
        std::vector<Duration> times;
        for (const auto& posted : sim.simKeyboard.posted) {
            if (posted.event.type == KeyEvent::keyDown) {
                times.push_back(posted.time - pressedAt);
            }
        }
        return times;
    }

    SimDesktopApp& app;
};

TEST_F(NoAccessibilityRun, BlindCopyWaitsThenCopiesTheParagraphAndPastes) {
    press();

    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy, usPaste}));
    EXPECT_EQ(keyTimes(), (std::vector<Duration>{0ms, 255ms, 315ms, 315ms}));
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(logLines().back(), (Shown{715ms, doneLine(715, "keyboard")}));
    EXPECT_FALSE(action.lastHint().has_value());

    field().undo();
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
}

// A stopped program answers no question that could time out, and would act on the keys once
// it is continued, on whatever it shows then.
TEST_F(NoAccessibilityRun, AStoppedProgramGetsNoKeyAndItsClipboardIsLeftAlone) {
    app.windowFrame = Rect{300, 200, 800, 500};
    app.stopped = true;
    const std::int64_t count = sim.simPasteboard.changeCount();
    press();

    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "프로그램이 응답하지 않아 그대로 두었습니다"}}));
    // Below the top of its window (900 high screen, bottom-left origin), not at the mouse.
    EXPECT_EQ(action.lastHint(), (Rect{324, 900 - 248, 0, 24}));
    EXPECT_EQ(sim.simPasteboard.changeCount(), count);
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");

    app.stopped = false;
    press();
    EXPECT_EQ(field().value, u"첫 줄\nHello");
}

// A desktop that tells the program holds no selection spares the copy that could only wait.
TEST_F(NoAccessibilityRun, AProgramSeenWithoutASelectionHasTheLineSelectedAtOnce) {
    sim.simPasteboard.frontSelection = false;
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{upArrow, usCopy, usPaste}));
    EXPECT_EQ(keyTimes(), (std::vector<Duration>{0ms, 60ms, 60ms}));
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

TEST_F(NoAccessibilityRun, AUserSelectionIsCopiedAndPastedOver) {
    field().selection = {4, 5};
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, usPaste}));
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

TEST_F(NoAccessibilityRun, ASelectionWithoutHangulIsLeftAsItWas) {
    field().value = u"hello world";
    field().selection = {0, 5};
    press();
    EXPECT_EQ(keyDowns(), std::vector<std::uint16_t>{usCopy});
    EXPECT_EQ(field().selection, (TextRange{0, 5}));
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "바꿀 한글이 없습니다"}}));
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

TEST_F(NoAccessibilityRun, ALineWithoutHangulIsCollapsedAgain) {
    field().value = u"첫 줄\nhello";
    field().selection = {9, 0};
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy, rightArrow}));
    EXPECT_EQ(field().selection, (TextRange{9, 0}));
    EXPECT_EQ(field().value, u"첫 줄\nhello");
    EXPECT_EQ(toasts(), (std::vector<Shown>{{315ms, "바꿀 한글이 없습니다"}}));
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

// The line before such a caret is empty, as the accessibility route reads it too: the
// paragraph above is not what the user pointed at.
TEST_F(NoAccessibilityRun, ACaretRightAfterALineBreakHasNoHangul) {
    field().value = u"첫 줄\n안녕하세요\n";
    field().selection = {10, 0};
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy, rightArrow}));
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요\n");
    EXPECT_EQ(field().selection, (TextRange{10, 0}));
    EXPECT_EQ(toasts(), (std::vector<Shown>{{315ms, "바꿀 한글이 없습니다"}}));
    EXPECT_TRUE(sim.simTranslation.requests.empty());
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

TEST_F(NoAccessibilityRun, AnotherApplicationInFrontAfterTheTranslationGetsNoKeys) {
    SimDesktopApp& mail = sim.desktop.launchWithTextField(502, "com.example.mail", u"Dear team");
    mail.accessible = false;
    chooseTool("Hello", 3s);
    sim.simLoop.postAfter(1s, [&] { sim.desktop.bringToFront(mail.pid); });
    press(Shortcut::Slot::quality);

    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy}));
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(mail.focused->value, u"Dear team");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    EXPECT_EQ(toasts().back().text, "그사이 글이 바뀌어 그대로 두었습니다");
}

TEST_F(NoAccessibilityRun, AnApplicationIgnoringCopyLeavesEverythingAsItWas) {
    app.answersCopy = false;
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy}));
    EXPECT_EQ(toasts(), (std::vector<Shown>{{915ms, "이 칸의 글을 읽지 못했습니다"}}));
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

// Copying over contents that could not be saved would lose them: nothing is sent.
TEST_F(NoAccessibilityRun, AClipboardThatCannotBeSavedGetsNoKeys) {
    sim.simPasteboard.ownerStalls = true;
    const auto count = sim.simPasteboard.count;
    press();
    EXPECT_TRUE(keyDowns().empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(toasts().back().text, "클립보드를 가진 프로그램이 답하지 않아 그대로 두었습니다");
}

// Another program copies once the blind copy gave up, and then stops answering.
TEST_F(NoAccessibilityRun, AnotherCopyThatCannotBeSavedIsNotCopiedOver) {
    sim.simPasteboard.clipboardManagerWritesAt(280ms, managersCopy());
    sim.simLoop.postAfter(281ms, [this] { sim.simPasteboard.ownerStalls = true; });
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, rightArrow}));
    EXPECT_EQ(sim.simPasteboard.contents, managersCopy());
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(toasts().back().text, "클립보드를 가진 프로그램이 답하지 않아 그대로 두었습니다");
}

TEST_F(NoAccessibilityRun, AFailedTranslationCollapsesRestoresAndSaysWhy) {
    sim.simTranslation.failEvery = TranslationError::Kind::notInstalled;
    press();
    EXPECT_EQ(keyDowns(), (std::vector<std::uint16_t>{usCopy, upArrow, usCopy, rightArrow}));
    EXPECT_EQ(field().selection, (TextRange{9, 0}));
    EXPECT_EQ(field().value, u"첫 줄\n안녕하세요");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
    EXPECT_EQ(toasts().back().text, "영어 번역 언어팩이 필요합니다. 설정 창에서 받으십시오");
    EXPECT_FALSE(action.isBusy());
}

TEST_F(NoAccessibilityRun, AClipboardManagerWritingAfterThePasteKeepsItsContents) {
    const std::vector<PasteboardItem> managers = managersCopy();
    sim.simPasteboard.clipboardManagerWritesAt(500ms, managers);
    press();
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    EXPECT_EQ(sim.simPasteboard.contents, managers);
}

// Issue: Command plus the U.S. positions of C and V are other commands on Dvorak.
TEST_F(NoAccessibilityRun, CopyAndPasteFollowTheLayout) {
    sim.simInputSources.current = sim::SimInputSources::dvorak;
    sim.simInputSources.asciiCapableLayout = sim::SimInputSources::dvorak;
    press();
    EXPECT_EQ(field().value, u"첫 줄\nHello");
    const auto keys = keyDowns();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(sim.simInputSources.translateKey(sim::SimInputSources::dvorak, keys[0], 0), u"c");
    EXPECT_EQ(sim.simInputSources.translateKey(sim::SimInputSources::dvorak, keys[3], 0), u"v");
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

// The focus is on a button, which takes no text.
class ButtonFocusRun : public RunScene {
protected:
    ButtonFocusRun() {
        auto button = std::make_shared<SimElement>();
        button->role = "AXButton";
        button->hasValue = false;
        button->settable.clear();
        sim.desktop.launch(notesPid, notes).focus(button);
    }
};

TEST_F(ButtonFocusRun, NothingIsSentAndNothingTouched) {
    const auto count = sim.simPasteboard.count;
    press();
    EXPECT_TRUE(sim.simKeyboard.posted.empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, "글을 쓰는 칸에 커서를 두고 누르십시오"}}));
    const auto lines = log->messages();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "AX not usable: role=AXButton");
    EXPECT_EQ(lines[1], "keyboard route skipped: focus is AXButton, not a text field");
    EXPECT_EQ(lines[2], doneLine(0, "keyboard"));
}

struct TerminalCase {
    const char* name;
    std::string bundleIdentifier;
    bool accessible;
    std::string role;
    std::string route;
    int milliseconds;
    friend void PrintTo(const TerminalCase& given, std::ostream* out) { *out << given.name; }
};

// A terminal's keys signal (Ctrl+C), suspend (Ctrl+Z) or quote (Ctrl+V) what runs in it, and it
// has no selection a key could make: nothing is sent, copied or saved, whichever tells it apart.
class TerminalRun : public RunScene, public ::testing::WithParamInterface<TerminalCase> {
protected:
    TerminalRun()
        : app(sim.desktop.launchWithTextField(notesPid, GetParam().bundleIdentifier,
                                              u"~$ echo 안녕하세요")) {
        app.accessible = GetParam().accessible;
        app.focused->role = GetParam().role;
        app.ignoresSelectedTextRange = GetParam().route == "keyboard";
        app.windowFrame = Rect{300, 200, 800, 500};
    }

    SimDesktopApp& app;
};

TEST_P(TerminalRun, IsRefusedBeforeAnyKey) {
    const auto count = sim.simPasteboard.count;
    press();
    EXPECT_TRUE(sim.simKeyboard.posted.empty());
    EXPECT_EQ(sim.simPasteboard.count, count);
    EXPECT_EQ(app.focused->value, u"~$ echo 안녕하세요");
    const Duration elapsed = std::chrono::milliseconds(GetParam().milliseconds);
    EXPECT_EQ(toasts(), (std::vector<Shown>{{elapsed, "터미널에서는 쓸 수 없습니다"}}));
    EXPECT_EQ(logLines().back().text,
              doneLine(GetParam().milliseconds, GetParam().route, 1, GetParam().bundleIdentifier));
    EXPECT_TRUE(action.lastHint().has_value()) << "by the caret or the window, not the mouse";
}

INSTANTIATE_TEST_SUITE_P(
    , TerminalRun,
    ::testing::Values(
        // On the accessibility bus a terminal says so by its role, whatever its name.
        TerminalCase{"ByItsRole", "org.example.console", true, "AXTerminal", "ax", 0},
        // Off it, by the name of its application (letters in any case).
        TerminalCase{"ByItsName", "COM.APPLE.TERMINAL", false, "AXTextArea", "keyboard", 0},
        // On it, with a text area whose selection cannot be set (found out once translated):
        // its name still tells.
        TerminalCase{"ByItsNameBehindAField", "com.apple.Terminal", true, "AXTextArea", "keyboard",
                     400}),
    CaseName());

}  // namespace
}  // namespace tervala::testing
