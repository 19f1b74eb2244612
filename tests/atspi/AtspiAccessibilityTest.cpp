/*
 * Runs real GTK programs and checks what AtspiAccessibility reads from and writes to them over the
 * accessibility bus. A typical test starts a FieldApp, waits until it is ready, looks up its
 * focused element by process id and then asks that element for attributes. The fixture holds the
 * accessibility object and an X11 workspace, which supplies the window origin that the former asks
 * for through a callback. Programs, window manager and bus settle at their own pace, so state that
 * may lag is polled against a deadline and asserted afterwards.
 */
#include "platform/atspi/AtspiAccessibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "e2e/FieldApp.h"
#include "platform/x11/X11Workspace.h"
#include "support/Utf16.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using namespace std::chrono_literals;
using atspi::AtspiAccessibility;

// Korean, an emoji (two UTF-16 units, one character for GTK), then Korean again.
const std::string fieldText = "안녕 😀 세계";

// The desktop's own workspace, which the X11 one asks for everything but the front window.
class NoDesktop final : public Workspace {
public:
    // Empty, so a front application seen in a test cannot have come from here.
    std::optional<RunningApplication> frontmostApplication() const override { return {}; }
    int processIdentifier() const override { return 0; }
    bool isStopped(int /*processIdentifier*/) const override { return false; }
    bool openURL(const std::string& /*url*/) override { return false; }
};

// Members are built in the order declared and destroyed in reverse: desktop exists before the
// workspace made with it and outlives it, and ax, whose callback reads workspace, goes first.
class AtspiAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running as well, so the bodies may rely on
        // workspace being set.
        if (const std::optional<std::string> why = FieldApp::whyUnavailable()) {
            GTEST_SKIP() << *why;
        }
        workspace = std::make_unique<x11::X11Workspace>(x11::X11Connection::open(), desktop);
    }

    // The focused element of pid's application, asked again until it shows or time runs out.
    AXElementRef focusedField(int pid) {
        // A ready program may not show its focus on the bus yet, so an empty answer means asking
        // again, not failing.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            if (AXElementRef application = ax.createApplication(pid)) {
                const AXResult<AXValue> focused =
                    ax.copyAttributeValue(application, "AXFocusedUIElement");
                // The type is checked before std::get, which would throw on a value of another
                // kind.
                if (focused.value && std::holds_alternative<AXElementRef>(*focused.value)) {
                    return std::get<AXElementRef>(*focused.value);
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        // Null means that time ran out; callers assert on the element before they use it.
        return nullptr;
    }

    // Folds an error status, an absent value and a value of another type into nullopt. A
    // comparison with the expected value then fails as an ordinary expectation instead of throwing
    // from std::get.
    template <class T>
    std::optional<T> attribute(const AXElementRef& element, std::string_view name) {
        const AXResult<AXValue> result = ax.copyAttributeValue(element, name);
        if (result.status != AXError::success || !result.value ||
            !std::holds_alternative<T>(*result.value)) {
            return std::nullopt;
        }
        return std::get<T>(*result.value);
    }

    NoDesktop desktop;
    // Places GTK 4's rectangles, which are in their window only, as the desktop program does.
    std::unique_ptr<x11::X11Workspace> workspace;
    // The callback looks at workspace when it is called, not when ax is built: at that point SetUp
    // has not run and the pointer is still null, which yields no origin.
    AtspiAccessibility ax{
        [this] { return workspace ? workspace->activeWindowOrigin() : std::optional<Point>(); }};
};

// One row of the parameterized test: the widget to start and the role it must report. Rows that
// name no toolkit run on GTK 3.
struct FieldCase {
    std::string name;
    FieldApp::Kind kind;
    std::string role;
    FieldApp::Toolkit toolkit = FieldApp::Toolkit::gtk3;
};

class AtspiFieldTest : public AtspiAccessibilityTest,
                       public ::testing::WithParamInterface<FieldCase> {};

// The steps build on each other: the caret is read where the program put it, then 세계 is selected,
// then that selection is replaced. Changing the order changes the offsets expected further down.
TEST_P(AtspiFieldTest, ReadsAndWritesInUtf16PastAnEmoji) {
    // SetUp asked without naming a toolkit; this asks about the row's own, so a row can be skipped
    // by itself.
    if (const std::optional<std::string> why = FieldApp::whyUnavailable(GetParam().toolkit)) {
        GTEST_SKIP() << *why;
    }
    // The caret after 세: character 6 for GTK, UTF-16 unit 7.
    FieldApp app(GetParam().kind, fieldText, 6, GetParam().toolkit);
    ASSERT_TRUE(app.waitUntilReady(10s));
    const AXElementRef field = focusedField(app.pid());
    ASSERT_TRUE(field);

    EXPECT_EQ(attribute<std::u16string>(field, "AXRole"), utf16(GetParam().role));
    EXPECT_EQ(attribute<std::u16string>(field, "AXValue"), utf16(fieldText));
    // 안녕 takes 2 units, the space 1, the emoji 2, the next space 1 and 세 1, which makes 7. A 6
    // here would be GTK's character offset passed on unconverted.
    EXPECT_EQ(attribute<TextRange>(field, "AXSelectedTextRange"), (TextRange{7, 0}));
    // The attribute helper takes no parameter, so this lambda does the same folding for a
    // parameterized attribute: no value or no rectangle becomes nullopt.
    const std::optional<Rect> caret = [&]() -> std::optional<Rect> {
        const AXResult<AXValue> bounds =
            ax.copyParameterizedAttributeValue(field, "AXBoundsForRange", TextRange{7, 0});
        if (!bounds.value || !std::holds_alternative<Rect>(*bounds.value)) {
            return std::nullopt;
        }
        return std::get<Rect>(*bounds.value);
    }();
    ASSERT_TRUE(caret);
    // Only the height is compared: the range is empty, and the test does not fix where the window
    // lies.
    EXPECT_GT(caret->height, 0);

    // 세계 lies at UTF-16 6..8. GTK 4's text view never answers the call that sets it.
    ASSERT_EQ(ax.setAttributeValue(field, "AXSelectedTextRange", TextRange{6, 2}),
              AXError::success);
    // Reading the range back catches a setter that reports success but leaves the selection as it
    // was.
    EXPECT_EQ(attribute<TextRange>(field, "AXSelectedTextRange"), (TextRange{6, 2}));
    ASSERT_EQ(ax.isAttributeSettable(field, "AXSelectedText").value, true);
    // Writing the selected text replaces units 6 and 7, so the six units before them, emoji
    // included, must survive.
    ASSERT_EQ(ax.setAttributeValue(field, "AXSelectedText", std::u16string(u"world")),
              AXError::success);
    // The text comes from the program's own report rather than through ax, so a mistake shared by
    // reading and writing cannot hide. It is waited for because the report may trail the call.
    EXPECT_TRUE(app.waitForText("안녕 😀 world", 5s)) << ::testing::PrintToString(app.reported());
}

INSTANTIATE_TEST_SUITE_P(Gtk3, AtspiFieldTest,
                         ::testing::Values(FieldCase{"Entry", FieldApp::Kind::entry, "AXTextField"},
                                           FieldCase{"TextView", FieldApp::Kind::view,
                                                     "AXTextArea"}),
                         CaseName{});
// GTK 4.8's entry gives no rectangle for its characters at all.
INSTANTIATE_TEST_SUITE_P(Gtk4, AtspiFieldTest,
                         ::testing::Values(FieldCase{"TextView", FieldApp::Kind::view, "AXTextArea",
                                                     FieldApp::Toolkit::gtk4}),
                         CaseName{});

// The field must still be found and name its subrole, while its value stays absent and its
// selection cannot be set.
TEST_F(AtspiAccessibilityTest, APasswordFieldIsSecureAndItsTextIsNeverRead) {
    FieldApp app(FieldApp::Kind::password, "비밀😀pw", 2);
    ASSERT_TRUE(app.waitUntilReady(10s));
    const AXElementRef field = focusedField(app.pid());
    ASSERT_TRUE(field);
    EXPECT_EQ(attribute<std::u16string>(field, "AXSubrole"), u"AXSecureTextField");
    // Compares the raw result, because the attribute helper would also give nullopt for a value of
    // an unexpected type.
    EXPECT_EQ(ax.copyAttributeValue(field, "AXValue").value, std::nullopt);
    EXPECT_EQ(ax.isAttributeSettable(field, "AXSelectedTextRange").value, false);
}

// The field is looked up while the program still answers; once it is stopped, the lookup itself
// could not succeed.
TEST_F(AtspiAccessibilityTest, AStoppedApplicationIsGivenUpOnWithinTheTimeout) {
    FieldApp app(FieldApp::Kind::entry, fieldText, 0);
    ASSERT_TRUE(app.waitUntilReady(10s));
    const AXElementRef field = focusedField(app.pid());
    ASSERT_TRUE(field);
    ax.setMessagingTimeout(field, 0.3f);
    app.stop();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ax.copyAttributeValue(field, "AXValue").status, AXError::cannotComplete);
    const auto first = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ax.copyAttributeValue(field, "AXSelectedTextRange").status, AXError::cannotComplete);
    const auto both = std::chrono::steady_clock::now() - start;
    // The timeout is 300 ms, which leaves 150 ms for scheduling and overhead.
    EXPECT_LT(first, 450ms);
    // The difference is the second call's share alone. Waiting out a timeout of its own would take
    // about 300 ms, far over the 50 ms allowed.
    EXPECT_LT(both - first, 50ms) << "a call behind the hung one gives up at once";

    app.resume();
    const auto end = std::chrono::steady_clock::now() + 5s;
    std::optional<std::u16string> value;
    // The first reads after resuming may still fail, so they are repeated until one gives a value.
    // If none does, value stays empty and the comparison below fails.
    while (!value && std::chrono::steady_clock::now() < end) {
        value = attribute<std::u16string>(field, "AXValue");
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(value, utf16(fieldText)) << "the worker is free again once the application answers";
}

TEST_F(AtspiAccessibilityTest, TheFrontApplicationIsTheOneOfTheActiveWindow) {
    FieldApp app(FieldApp::Kind::entry, "", 0);
    ASSERT_TRUE(app.waitUntilReady(10s));
    std::optional<RunningApplication> front;
    // A window becomes active some time after its program is ready, so another application, or
    // none, may be reported at first.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end &&
           (!front || front->processIdentifier != app.pid())) {
        front = workspace->frontmostApplication();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, app.pid());
    EXPECT_TRUE(front->bundleIdentifier);
}

// Where the display names no active window (Wayland), the bus does: the application whose window
// it marks active, of two, with the name the application gives itself.
TEST_F(AtspiAccessibilityTest, TheBusNamesTheApplicationOfTheActiveWindow) {
    // The second program starts only once the first is ready, so that its window is the later one
    // and the active one. With both on the bus, picking just any application would not reliably
    // pass.
    FieldApp behind(FieldApp::Kind::entry, "", 0);
    ASSERT_TRUE(behind.waitUntilReady(10s));
    FieldApp front(FieldApp::Kind::entry, "", 0);
    ASSERT_TRUE(front.waitUntilReady(10s));
    std::optional<RunningApplication> active;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end &&
           (!active || active->processIdentifier != front.pid())) {
        active = ax.activeApplication();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(active);
    EXPECT_EQ(active->processIdentifier, front.pid());
    EXPECT_TRUE(active->bundleIdentifier);
}

// The same two programs are looked for in two places: both must appear among the windows, but only
// the first among the processes on the bus.
TEST_F(AtspiAccessibilityTest, AnApplicationOffTheBusIsKnownByItsWindowOnly) {
    FieldApp seen(FieldApp::Kind::entry, "", 0);
    FieldApp unseen(FieldApp::Kind::entry, "", 0, FieldApp::Toolkit::gtk3,
                    FieldApp::Accessibility::off);
    ASSERT_TRUE(seen.waitUntilReady(10s));
    ASSERT_TRUE(unseen.waitUntilReady(10s));
    NoDesktop desktop;
    const x11::X11Workspace workspace(x11::X11Connection::open(), desktop);
    // Both the process id and the name must match, so the program that is off the bus needs its
    // name from its window too.
    const auto hasWindow = [&workspace](int pid) {
        return std::ranges::any_of(workspace.applicationsWithWindows(),
                                   [pid](const RunningApplication& application) {
                                       return application.processIdentifier == pid &&
                                              application.bundleIdentifier == "Gtk_field.py";
                                   });
    };
    // The window manager lists a window a moment after the program shows it.
    const auto windowsEnd = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < windowsEnd &&
           !(hasWindow(seen.pid()) && hasWindow(unseen.pid()))) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(hasWindow(seen.pid()));
    EXPECT_TRUE(hasWindow(unseen.pid()));

    // The seen one may take a moment to register with the bus.
    std::optional<std::vector<int>> onBus;
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The test for an empty onBus comes first, since the search dereferences it.
    while (std::chrono::steady_clock::now() < end &&
           (!onBus || std::ranges::find(*onBus, seen.pid()) == onBus->end())) {
        onBus = ax.applicationProcesses();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(onBus);
    EXPECT_NE(std::ranges::find(*onBus, seen.pid()), onBus->end());
    // The absence is checked last: unseen was ready and had its window before this list was taken,
    // so it is not missing merely for being slow to start.
    EXPECT_EQ(std::ranges::find(*onBus, unseen.pid()), onBus->end());
}

}  // namespace
}  // namespace tervala::testing
