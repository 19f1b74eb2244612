#include <gtest/gtest.h>

#include <limits>

#include "Tervala/desktop/FocusedText.h"
#include "platform/sim/SimPlatform.h"

using tervala::FocusedText;
using tervala::Rect;
using tervala::TextRange;
using tervala::sim::SimDesktopApp;
using tervala::sim::SimElement;

namespace {

constexpr int pid = 501;

class FocusedTextTest : public ::testing::Test {
protected:
    FocusedTextTest()
        : app(sim.desktop.launchWithTextField(pid, "com.example.mail", u"안녕하세요")) {
        sim.simPermission.trusted = true;
    }

    SimElement& field() { return *app.focused; }
    std::optional<FocusedText> current() { return source.current(pid); }

    tervala::sim::SimPlatform sim;
    SimDesktopApp& app;
    FocusedText::Source source{sim.accessibility(), sim.screens()};
};

TEST_F(FocusedTextTest, ReadsTheFocusedFieldAfresh) {
    auto focused = current();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->role(), "AXTextField");
    EXPECT_EQ(focused->subrole(), std::nullopt);
    EXPECT_EQ(focused->value(), u"안녕하세요");
    EXPECT_EQ(focused->selectedRange(), (TextRange{5, 0}));
    EXPECT_FLOAT_EQ(app.messagingTimeout, 0.5f);
    EXPECT_FLOAT_EQ(field().messagingTimeout, 0.5f);

    field().value = u"바뀜";
    field().selection = {0, 2};
    EXPECT_EQ(focused->value(), u"바뀜");
    EXPECT_EQ(focused->selectedRange(), (TextRange{0, 2}));
}

TEST_F(FocusedTextTest, NothingToReadIsAbsent) {
    app.focus(nullptr);
    EXPECT_FALSE(current());
    EXPECT_FALSE(source.current(999));  // no such process

    app.focus(std::make_shared<SimElement>());
    app.accessible = false;
    EXPECT_FALSE(current());
}

TEST_F(FocusedTextTest, AFieldThatStopsAnsweringReadsAsAbsent) {
    auto focused = current();
    app.answers = false;
    EXPECT_EQ(focused->value(), std::nullopt);
    EXPECT_EQ(focused->selectedRange(), std::nullopt);
    EXPECT_EQ(focused->screenRect({0, 0}), std::nullopt);
}

TEST_F(FocusedTextTest, ValuesOfAnotherKindAreAbsent) {
    field().valueIsAttributed = true;
    field().role.reset();
    EXPECT_EQ(current()->value(), std::nullopt);
    EXPECT_EQ(current()->role(), std::nullopt);
    field().reportsSelection = false;
    EXPECT_EQ(current()->selectedRange(), std::nullopt);
}

TEST_F(FocusedTextTest, SecureByRoleOrBySubrole) {
    struct Case {
        std::optional<std::string> role;
        std::optional<std::string> subrole;
        bool secure;
    };
    const Case cases[] = {
        {"AXSecureTextField", std::nullopt, true}, {"AXTextField", "AXSecureTextField", true},
        {"AXGroup", "AXSecureTextField", true},    {"AXTextField", "AXSearchField", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        field().role = c.role;
        field().subrole = c.subrole;
        EXPECT_EQ(current()->isSecure(), c.secure) << c.role.value_or("nil");
    }
}

TEST_F(FocusedTextTest, LooksEditableByRoleThenLineNumberThenSettableValue) {
    struct Case {
        std::optional<std::string> role;
        std::optional<std::int64_t> lineNumber;
        bool valueSettable;
        bool editable;
    };
    const std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {"AXTextField", std::nullopt, false, true},
        {"AXTextArea", std::nullopt, false, true},
        {"AXComboBox", std::nullopt, false, true},
        {"AXSearchField", std::nullopt, false, true},
        {"AXWebArea", 3, false, true},
        {"AXWebArea", 0, false, true},
        {"AXWebArea", int32Max, false, false},
        {"AXWebArea", int32Max, true, true},
        {"AXWebArea", -1, false, false},
        {"AXWebArea", -1, true, true},
        {std::nullopt, std::nullopt, true, true},
        {"AXButton", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        field().role = c.role;
        field().insertionPointLineNumber = c.lineNumber;
        field().settable.clear();
        if (c.valueSettable) {
            field().settable.insert("AXValue");
        }
        EXPECT_EQ(current()->looksEditable(), c.editable)
            << c.role.value_or("nil") << " line " << c.lineNumber.value_or(-99);
    }
}

TEST_F(FocusedTextTest, TreeSwitchIsTriedOncePerProcess) {
    app.treeNeedsManualAccessibility = true;
    app.acceptsManualAccessibility = true;
    EXPECT_FALSE(current());
    EXPECT_TRUE(source.enableAccessibilityTree(pid));
    EXPECT_TRUE(current());
    EXPECT_FALSE(source.enableAccessibilityTree(pid));
    EXPECT_EQ(app.manualAccessibilityRequests, 1);

    SimDesktopApp& refusing = sim.desktop.launch(502, "com.example.native");
    EXPECT_FALSE(source.enableAccessibilityTree(502));
    EXPECT_FALSE(source.enableAccessibilityTree(502));
    EXPECT_EQ(refusing.manualAccessibilityRequests, 1);
    EXPECT_EQ(source.enabledPids(), (std::set<int>{pid, 502}));
}

TEST_F(FocusedTextTest, ScreenRectTurnsTopLeftIntoBottomLeftCoordinates) {
    sim.simScreens.list = {{{0, 0, 1440, 900}, {0, 70, 1440, 805}}};
    field().boundsOverride = [](TextRange) { return Rect{100, 200, 0, 18}; };
    EXPECT_EQ(current()->screenRect({5, 0}), (Rect{100, 682, 0, 18}));

    field().boundsOverride = [](TextRange) { return Rect{100, 200, 40, 0}; };
    EXPECT_EQ(current()->screenRect({0, 5}), std::nullopt);
    field().boundsOverride = [](TextRange) { return Rect{100, 200, -1, 18}; };
    EXPECT_EQ(current()->screenRect({0, 5}), std::nullopt);
    field().boundsOverride = [](TextRange) { return std::nullopt; };
    EXPECT_EQ(current()->screenRect({0, 5}), std::nullopt);

    // Without a screen there is nothing to flip against.
    sim.simScreens.list.clear();
    field().boundsOverride = [](TextRange) { return Rect{100, 200, 0, 18}; };
    EXPECT_EQ(current()->screenRect({5, 0}), (Rect{100, -218, 0, 18}));
}

TEST_F(FocusedTextTest, CaretOfTheDrawnLayoutIsZeroWide) {
    field().frame = {100, 200, 400, 54};
    EXPECT_EQ(current()->screenRect({5, 0}),
              (Rect{100 + 5 * SimElement::characterWidth, 900 - 218, 0, 18}));
}

}  // namespace
