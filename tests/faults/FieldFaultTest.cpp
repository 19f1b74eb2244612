// Fields that misreport or change under the route: a selection outside the text, and an
// application that edits its text between the route's looks at it. The user's text is either
// left as it is or has exactly the chosen segment replaced.
#include <limits>

#include "faults/FaultScene.h"
#include "platform/ViewNode.h"
#include "testing/CaseName.h"

namespace tervala::testing {
namespace {

using sim::SimElement;
using sim::SimWindow;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

struct SelectionCase {
    const char* name;
    TextRange selection;
    // The field at the end; absent: left as it was, with the no-Hangul message.
    std::optional<std::u16string> field;
    // The accessibility route's way: keyboard when the selection is past the text's end.
    const char* route;
    friend void PrintTo(const SelectionCase& given, std::ostream* out) { *out << given.name; }
};

class BadSelection : public FaultScene, public ::testing::WithParamInterface<SelectionCase> {
protected:
    void expectTheOutcome() {
        const SelectionCase& given = GetParam();
        EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
        if (!given.field) {
            EXPECT_EQ(toasts(), (std::vector<Shown>{{0ms, RouteOutcome::noHangul}}));
        } else {
            EXPECT_TRUE(toasts().empty());
        }
    }
};

TEST_P(BadSelection, TheAccessibilityRouteStaysInsideTheText) {
    app.focused->selection = GetParam().selection;
    pressExpectingAnEnd();
    EXPECT_EQ(app.focused->value, GetParam().field.value_or(korean));
    EXPECT_EQ(action.lastRoute(), GetParam().route);
    const auto lines = logLines();
    const bool notUsable = std::ranges::any_of(
        lines, [](const Shown& line) { return line.text == "AX not usable: role=AXTextField"; });
    EXPECT_EQ(notUsable, std::string(GetParam().route) == "keyboard");
    expectTheOutcome();
}

TEST_P(BadSelection, TheOwnWindowStaysInsideTheText) {
    auto& window = dynamic_cast<SimWindow&>(sim.windows().makeWindow());
    sim.desktop.launch(sim.simWorkspace.ownPid, "com.tolka.tervala");
    sim.desktop.bringToFront(sim.simWorkspace.ownPid);
    window.setContent(vstack(Alignment::leading, 8, {TextEditor{}}));
    window.makeKeyAndOrderFront();
    window.focusEditor();
    sim::SimTextView& editor = *window.editor();
    editor.type(korean);
    editor.reportedSelection = GetParam().selection;
    pressExpectingAnEnd();
    EXPECT_EQ(editor.string(), GetParam().field.value_or(korean));
    expectTheOutcome();
}

// The field holds u"첫 줄\n안녕하세요", nine units; a bare caret takes its line up to the caret.
INSTANTIATE_TEST_SUITE_P(
    , BadSelection,
    ::testing::Values(
        SelectionCase{"CaretPastTheEnd", {12, 0}, FaultScene::english, "keyboard"},
        SelectionCase{"RangePastTheEnd", {12, 3}, FaultScene::english, "keyboard"},
        SelectionCase{"HugeLocation", {largest - 1, 0}, FaultScene::english, "keyboard"},
        SelectionCase{"NotFound", {largest, 0}, FaultScene::english, "keyboard"},
        SelectionCase{"HugeLength", {4, largest}, FaultScene::english, "ax-select+paste"},
        SelectionCase{"NegativeLength", {9, -5}, FaultScene::english, "ax-select+paste"},
        SelectionCase{"SmallestLength", {9, smallest}, FaultScene::english, "ax-select+paste"},
        SelectionCase{"NegativeLocation", {-3, 0}, std::nullopt, "ax"},
        SelectionCase{"SmallestLocationAndLength", {smallest, smallest}, std::nullopt, "ax"},
        SelectionCase{
            "NegativeLocationHugeLength", {-3, largest}, u"cheos jul\nHello", "ax-select+paste"}),
    CaseName());

// Edits the way an application does, its selection kept inside the new text.
using Edit = void (*)(SimElement&);
void grow(SimElement& field) {
    field.value += u"요";
}
void shrink(SimElement& field) {
    field.value.pop_back();
    field.select(field.selection);
}
void shift(SimElement& field) {
    field.value.insert(0, u"아");
    field.selection.location += 1;
}
void clear(SimElement& field) {
    field.value.clear();
    field.select(field.selection);
}

struct ChangeCase {
    const char* name;
    // The application edits just before it answers the nth question about this attribute.
    std::string_view attribute;
    int nth;
    Edit edit;
    std::u16string field;
    std::vector<std::string> toasts;
    friend void PrintTo(const ChangeCase& given, std::ostream* out) { *out << given.name; }
};

class ChangingField : public FaultScene, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangingField, IsLeftAloneOrHasExactlyTheSegmentReplaced) {
    app.beforeAnswering = [asked = 0](SimElement& field, std::string_view attribute,
                                      bool setting) mutable {
        if (!setting && attribute == GetParam().attribute && ++asked == GetParam().nth) {
            GetParam().edit(field);
        }
    };
    pressExpectingAnEnd();
    EXPECT_EQ(app.focused->value, GetParam().field);
    std::vector<std::string> shown;
    for (const Shown& toast : toasts()) {
        shown.push_back(toast.text);
    }
    EXPECT_EQ(shown, GetParam().toasts);
    EXPECT_EQ(clipboardWithoutMarkers(), userClipboard());
}

// The route reads the value twice (to find and take the field, to check it after the
// translation) and the selection four times (to find, to take, before and after setting it).
const std::vector<std::string> changed = {RouteOutcome::fieldChanged};
const std::vector<std::string> unreadable = {"이 칸의 글을 읽지 못했습니다"};

INSTANTIATE_TEST_SUITE_P(
    , ChangingField,
    ::testing::Values(
        // After the segment: it is still there, and only it is replaced.
        ChangeCase{"GrowsAtTheCheck", "AXValue", 2, grow, u"첫 줄\nHello요", {}},
        ChangeCase{"ShrinksAtTheCheck", "AXValue", 2, shrink, u"첫 줄\n안녕하세", changed},
        ChangeCase{"ShiftsAtTheCheck", "AXValue", 2, shift, u"아첫 줄\n안녕하세요", changed},
        ChangeCase{"EmptiesAtTheCheck", "AXValue", 2, clear, u"", changed},
        // Between the selection and the paste: a selection that no longer reads as the segment
        // hands the field to the keyboard route, which copies what is selected now.
        ChangeCase{"GrowsBeforeThePaste", "AXSelectedTextRange", 4, grow, u"첫 줄\nHello요", {}},
        ChangeCase{
            "ShrinksBeforeThePaste", "AXSelectedTextRange", 4, shrink, u"첫 줄\nannyeonghase", {}},
        ChangeCase{"ShiftsBeforeThePaste", "AXSelectedTextRange", 4, shift, u"아첫 줄\nHello", {}},
        ChangeCase{"EmptiesBeforeThePaste", "AXSelectedTextRange", 4, clear, u"", unreadable}),
    CaseName());

}  // namespace
}  // namespace tervala::testing
