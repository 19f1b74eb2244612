/*
 * Drives the simulated windows the way a user would, through a small screen that rebuilds its view
 * tree from its own fields. A control's callback changes a field and renders again, and the tests
 * then read either the field or the textual outline of the windows. Key events pass the local
 * monitors first, then the main menu's key equivalents or the focused editor. The fixture installs
 * the main menu because undo and redo reach the editor through it. Other tests cover focus,
 * closing, placement and text changed from outside the editor.
 */
#include <gtest/gtest.h>

#include "Tervala/app/MainMenu.h"
#include "platform/sim/SimPlatform.h"

using namespace tervala;
using tervala::sim::SimWindow;

namespace {

constexpr std::uint16_t zKey = 6;
constexpr std::uint16_t escapeKey = 53;

// A small screen owned by a counter, re-rendered after every change as a settings screen is.
class CounterScreen {
public:
    // The reference cast throws if the platform hands out another kind of window. The fields below
    // already have their initial values when render() runs in the body.
    explicit CounterScreen(sim::SimPlatform& platform)
        : window(dynamic_cast<SimWindow&>(platform.windows().makeWindow())) {
        window.setTitle("창");
        render();
        window.makeKeyAndOrderFront();
    }

    // Builds the whole tree anew from the fields. A callback that changes a field has to call
    // this, or the window goes on showing the old value.
    void render() {
        window.setContent(
            vstack(Alignment::leading, 8,
                   {text("눌림 " + std::to_string(clicks)),
                    Button{.title = "누르기",
                           .action =
                               [this] {
                                   ++clicks;
                                   render();
                               }},
                    Button{.title = "잠김", .action = [this] { ++clicks; }, .enabled = false},
                    Picker{.title = "고르기",
                           .items = {{.title = "하나", .tag = "1"},
                                     {.title = "둘", .tag = "2", .enabled = false},
                                     PickerItem::divider(),
                                     {.title = "없음", .tag = ""}},
                           .selection = chosen,
                           .onChange =
                               [this](const std::string& tag) {
                                   // Stored before rendering, because the new picker takes its
                                   // selection from this field.
                                   chosen = tag;
                                   render();
                               }},
                    Toggle{.title = "켜기",
                           .isOn = on,
                           .onChange =
                               [this](bool value) {
                                   on = value;
                                   render();
                               }},
                    TextEditor{.text = typed,
                               .placeholder = "써 보십시오",
                               .onChange = [this](const std::u16string& text) {
                                   // Runs for each change of the editor, including undo, so the
                                   // field and the editor's text stay equal when the tree is
                                   // rebuilt.
                                   typed = text;
                                   render();
                               }}}));
    }

    // A reference to a window the screen does not own; closing it hides it and leaves it usable
    // for showing again.
    SimWindow& window;
    int clicks = 0;
    std::string chosen = "1";
    bool on = false;
    std::u16string typed;
};

class SimWindowSystemTest : public testing::Test {
protected:
    // Runs after the members are built, so the screen is already showing when the menu is
    // installed.
    void SetUp() override { MainMenu::install(platform.simApplication, platform.simBundleInfo); }

    // Must stand before screen, whose constructor asks it for a window.
    sim::SimPlatform platform;
    CounterScreen screen{platform};
};

TEST_F(SimWindowSystemTest, ControlsReachTheirActionsAndTheNewTreeIsShown) {
    EXPECT_TRUE(screen.window.click("누르기"));
    EXPECT_TRUE(screen.window.click("누르기"));
    // Items are picked by their visible title, and the callback receives the tag, which is empty
    // for this one.
    EXPECT_TRUE(screen.window.choose("고르기", "없음"));
    EXPECT_TRUE(screen.window.switchToggle("켜기"));
    EXPECT_EQ(screen.clicks, 2);
    EXPECT_EQ(screen.chosen, "");
    EXPECT_TRUE(screen.on);

    // Reading the outline shows that the tree was replaced, not just that the fields changed.
    auto outline = platform.simWindows.outline();
    EXPECT_NE(outline.find("text \"눌림 2\""), std::string::npos) << outline;
    EXPECT_NE(outline.find("picker \"고르기\" = \"\""), std::string::npos) << outline;
    EXPECT_NE(outline.find("toggle \"켜기\" on"), std::string::npos) << outline;
}

TEST_F(SimWindowSystemTest, ControlsThatCannotBeUsedRefuseTheUser) {
    // The locked button has an action that would raise clicks, so the zero checked below proves
    // that it did not run.
    EXPECT_FALSE(screen.window.click("잠김"));
    EXPECT_FALSE(screen.window.click("없는 단추"));
    // This item exists but is disabled, and its picker keeps the earlier choice.
    EXPECT_FALSE(screen.window.choose("고르기", "둘"));
    EXPECT_FALSE(screen.window.choose("고르기", ""));
    EXPECT_FALSE(screen.window.switchToggle("없는 스위치"));
    EXPECT_EQ(screen.clicks, 0);
    EXPECT_EQ(screen.chosen, "1");

    screen.window.close();
    // The same button that works in an open window refuses once the window is closed.
    EXPECT_FALSE(screen.window.click("누르기"));
}

TEST_F(SimWindowSystemTest, TypingReachesTheBindingAndHidesThePlaceholder) {
    auto& windows = platform.simWindows;
    EXPECT_NE(windows.outline().find("placeholder \"써 보십시오\""), std::string::npos);

    // Typed text goes to the focused editor, so focus has to come first.
    ASSERT_TRUE(screen.window.focusEditor());
    windows.type(u"안녕");
    EXPECT_EQ(screen.typed, u"안녕");
    // The line break right after "focused" makes the match fail if anything more, such as a
    // placeholder, follows on that line.
    EXPECT_NE(windows.outline().find("editor \"안녕\" focused\n"), std::string::npos)
        << windows.outline();

    // Re-rendered on every key, yet the same view keeps the focus and the undo history.
    windows.keyDown({.keyCode = zKey, .flags = EventFlags::command});
    // Both characters were typed as one run, so a single undo empties the text and brings the
    // placeholder back.
    EXPECT_EQ(screen.typed, u"");
    EXPECT_NE(windows.outline().find("placeholder"), std::string::npos);
}

// The edit menu's key equivalents reach the focused editor; without a main menu nothing does.
TEST_F(SimWindowSystemTest, UndoAndRedoGoThroughTheMainMenu) {
    auto& windows = platform.simWindows;
    ASSERT_TRUE(screen.window.focusEditor());
    windows.type(u"가");
    // Splits the typing into two steps, so that the first undo takes back "나" alone.
    screen.window.editor()->breakUndoCoalescing();
    windows.type(u"나");
    const std::uint64_t commandShift = EventFlags::command | EventFlags::shift;

    windows.keyDown({.keyCode = zKey, .flags = EventFlags::command});
    EXPECT_EQ(screen.typed, u"가");
    windows.keyDown({.keyCode = zKey, .flags = commandShift});
    EXPECT_EQ(screen.typed, u"가나");
    // There is nothing left to redo, and the text must stay as it is.
    windows.keyDown({.keyCode = zKey, .flags = commandShift});
    EXPECT_EQ(screen.typed, u"가나");
    // The option key makes this a different combination; matching command and Z alone would undo
    // here by mistake.
    windows.keyDown({.keyCode = zKey, .flags = EventFlags::command | EventFlags::option});
    EXPECT_EQ(screen.typed, u"가나");

    // A new edit after an undo leaves nothing to redo.
    windows.keyDown({.keyCode = zKey, .flags = EventFlags::command});
    windows.type(u"다");
    windows.keyDown({.keyCode = zKey, .flags = commandShift});
    // Undo left "가" and typing made it "가다"; had the old redo step survived, "나" could come back
    // here.
    EXPECT_EQ(screen.typed, u"가다");

    // The editor still has focus and steps to undo, so the unchanged text shows that the shortcut
    // depends on the menu.
    platform.simApplication.mainMenu.reset();
    windows.keyDown({.keyCode = zKey, .flags = EventFlags::command});
    EXPECT_EQ(screen.typed, u"가다");
}

TEST_F(SimWindowSystemTest, TheOwnTextViewIsTheKeyWindowsFirstResponder) {
    Window* key = platform.windows().keyWindow();
    ASSERT_EQ(key, &screen.window);
    // Being the key window is not enough: without a focused editor there is no first responder to
    // write into.
    EXPECT_EQ(key->firstResponder(), nullptr);

    screen.window.focusEditor();
    // The responder comes back as a general type; the cast finds out whether it is a text view
    // that can take an insert.
    auto* view = dynamic_cast<TextView*>(key->firstResponder());
    ASSERT_NE(view, nullptr);
    platform.simWindows.type(u"메일 안녕");
    view->breakUndoCoalescing();
    // "메일 " fills positions 0 to 2, so {3, 2} covers "안녕". The breaks on both sides let one undo
    // restore just those two characters.
    view->insertText(u"hello", {3, 2});
    view->breakUndoCoalescing();
    EXPECT_EQ(screen.typed, u"메일 hello");

    platform.simWindows.keyDown({.keyCode = zKey, .flags = EventFlags::command});
    EXPECT_EQ(screen.typed, u"메일 안녕");
}

TEST_F(SimWindowSystemTest, ABoundTextChangedByItsOwnerIsAdopted) {
    screen.window.focusEditor();
    platform.simWindows.type(u"가");
    // Changes the field directly, not through the editor's callback, so the editor learns of it at
    // the next render.
    screen.typed = u"새 글";
    screen.render();
    EXPECT_EQ(screen.window.editor()->string(), u"새 글");
    // Adopting the owner's text puts the caret at its end: two characters and a space make 3.
    EXPECT_EQ(screen.window.editor()->selectedRange(), (TextRange{3, 0}));
}

TEST_F(SimWindowSystemTest, LocalMonitorsSeeKeysFirstAndMaySwallowThem) {
    screen.window.focusEditor();
    std::vector<std::uint16_t> seen;
    auto& monitors = platform.localKeyMonitors();
    auto token = monitors.addLocalMonitorForEvents(
        LocalKeyMonitors::keyDownMask, [&](const KeyEvent& event) -> std::optional<KeyEvent> {
            seen.push_back(event.keyCode);
            // Swallows the key, so its text "a" does not reach the focused editor.
            return std::nullopt;
        });
    ASSERT_TRUE(token);

    platform.simWindows.keyDown({.keyCode = 0}, u"a");
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(screen.typed, u"");

    // The token is the handle for removal; afterwards the same key is no longer recorded and types
    // its letter.
    monitors.removeMonitor(*token);
    platform.simWindows.keyDown({.keyCode = 0}, u"a");
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(screen.typed, u"a");
}

TEST_F(SimWindowSystemTest, AMonitorThatPassesOrRemovesItselfLetsTheKeyOn) {
    screen.window.focusEditor();
    auto& monitors = platform.localKeyMonitors();
    int keyUps = 0;
    // Listens for key-ups while the test sends key-downs, so its count stays 0. It is not removed
    // and is the one monitor left at the end.
    monitors.addLocalMonitorForEvents(LocalKeyMonitors::keyUpMask, [&](const KeyEvent& event) {
        ++keyUps;
        return std::optional(event);
    });
    // Declared ahead of the monitor so that the callback can reach its own token, which is
    // assigned before any key arrives.
    std::optional<LocalKeyMonitors::Token> escapeMonitor;
    escapeMonitor = monitors.addLocalMonitorForEvents(
        LocalKeyMonitors::keyDownMask, [&](const KeyEvent& event) -> std::optional<KeyEvent> {
            if (event.keyCode != escapeKey) {
                return event;
            }
            // Removes the monitor while it is handling an event. This first escape is still
            // swallowed, and the next one goes on to the editor with its text.
            monitors.removeMonitor(*escapeMonitor);
            return std::nullopt;
        });

    platform.simWindows.type(u"가");
    platform.simWindows.keyDown({.keyCode = escapeKey});
    platform.simWindows.keyDown({.keyCode = escapeKey}, u"나");
    EXPECT_EQ(screen.typed, u"가나");
    EXPECT_EQ(keyUps, 0);
    EXPECT_EQ(platform.simKeyMonitors.count(), 1u);
}

TEST_F(SimWindowSystemTest, APlatformWithoutMonitorsGivesNoToken) {
    // Simulates a system that refuses to install monitors; callers see an empty optional and must
    // not pass it on to removeMonitor.
    platform.simKeyMonitors.refusesMonitors = true;
    EXPECT_EQ(platform.localKeyMonitors().addLocalMonitorForEvents(
                  LocalKeyMonitors::keyDownMask, [](const KeyEvent& event) { return event; }),
              std::nullopt);
}

TEST_F(SimWindowSystemTest, ClosingCallsTheHookAndHandsTheKeyboardOn) {
    auto& other = dynamic_cast<SimWindow&>(platform.windows().makeWindow());
    other.setTitle("다른 창");
    // Shows the window without making it key, so the screen's window keeps the keyboard.
    other.orderFrontRegardless();
    EXPECT_EQ(platform.windows().keyWindow(), &screen.window);

    int closes = 0;
    screen.window.setWillClose([&] { ++closes; });
    screen.window.close();
    // Closing a window that is already closed does not run the hook a second time.
    screen.window.close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(screen.window.isVisible());
    // The remaining visible window takes over the keyboard without having asked for it.
    EXPECT_EQ(platform.windows().keyWindow(), &other);
    // The closed window is gone from the outline, and a window that was given no content shows as
    // a spacer.
    EXPECT_EQ(platform.simWindows.outline(), "window \"다른 창\" key\n  spacer\n");
}

TEST_F(SimWindowSystemTest, AWindowIsCentredOnlyWhenAskedAndKeepsWhereTheUserMovedIt) {
    screen.window.setContent(ViewNode(Spacer{}).frame(500));
    screen.window.center();
    EXPECT_EQ(screen.window.origin(), (Point{470, 437.5}));
    screen.window.moveTo({10, 20});
    screen.window.close();
    screen.window.makeKeyAndOrderFront();
    EXPECT_EQ(screen.window.origin(), (Point{10, 20}));
    // Showing the window again does not centre it; the count stays at the one explicit call, and
    // the user's position survives closing.
    EXPECT_EQ(screen.window.timesCentered(), 1);
}

TEST_F(SimWindowSystemTest, ALoneSurrogateIsKeptInTheViewAndShownReadably) {
    screen.window.focusEditor();
    // The first half of a surrogate pair without its second half, which is valid in a UTF-16
    // string but has no UTF-8 form.
    std::u16string lone(1, u'\xD83D');
    platform.simWindows.type(u"가" + lone);
    EXPECT_EQ(screen.typed, u"가" + lone);
    // The outline puts the replacement character in its place, while the view and the bound text
    // keep the original unit.
    EXPECT_NE(platform.simWindows.outline().find("editor \"가\uFFFD\""), std::string::npos);
    // Sent without text, this key deletes backwards and removes the lone unit as one character,
    // leaving "가" whole.
    platform.simWindows.keyDown({.keyCode = 51});
    EXPECT_EQ(screen.typed, u"가");
}

}  // namespace
