/*
 * Checks the simulated text view's editing, selection and undo grouping. Typing and programmatic
 * inserts collect into one undo step until breakUndoCoalescing or a deletion starts another.
 * Ranges count UTF-16 units, and an edit that is refused leaves text, history and listeners
 * untouched. Accepted edits and undo report the whole resulting text through onChange.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimTextView.h"

using tervala::TextRange;
using tervala::sim::SimTextView;

namespace {

SimTextView viewWith(const std::u16string& text, TextRange selection) {
    SimTextView view;
    view.setString(text);
    view.select(selection);
    return view;
}

// What the own-window route does: a replacement that is one undo step of its own.
void replaceAsOneStep(SimTextView& view, const std::u16string& text, TextRange range) {
    // The first break cuts the replacement off from earlier typing, the second keeps later typing
    // from joining it.
    view.breakUndoCoalescing();
    view.insertText(text, range);
    view.breakUndoCoalescing();
}

TEST(SimTextView, InsertReplacesTheRangeAndOneUndoBringsItBack) {
    auto view = viewWith(u"메일: 안녕하세요", {4, 5});
    replaceAsOneStep(view, u"Hello", {4, 5});
    EXPECT_EQ(view.string(), u"메일: Hello");
    // The caret lands behind the inserted text: 4 + 5 letters of "Hello" = 9.
    EXPECT_EQ(view.selectedRange(), (TextRange{9, 0}));

    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"메일: 안녕하세요");
    EXPECT_EQ(view.selectedRange(), (TextRange{4, 5}));
    // Filling the view with setString made no undo step, so the replacement was the sole one.
    EXPECT_FALSE(view.undo());
}

TEST(SimTextView, TypedRunsAndBrokenInsertsAreSeparateSteps) {
    SimTextView view;
    view.type(u"안");
    view.type(u"녕");
    replaceAsOneStep(view, u"Hi", {0, 2});
    view.type(u"!");
    EXPECT_EQ(view.string(), u"Hi!");

    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"Hi");
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"안녕");
    // The two typed characters go together because nothing broke the run between them.
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"");
}

TEST(SimTextView, TypingRightAfterAnUnbrokenInsertJoinsItsStep) {
    SimTextView view;
    view.type(u"안녕");
    view.breakUndoCoalescing();
    view.insertText(u"Hi", {0, 2});
    view.type(u"!");
    // With no break after the insert, "!" belongs to the same step, and one undo takes back both
    // it and "Hi".
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"안녕");
}

TEST(SimTextView, RangesOutsideTheTextChangeNothing) {
    // The text has length 2, so these are a negative start, a negative length, an end at 4 past
    // the text, and a start past the text.
    for (TextRange range : {TextRange{-1, 1}, TextRange{0, -1}, TextRange{2, 2}, TextRange{4, 0}}) {
        auto view = viewWith(u"안녕", {2, 0});
        int changes = 0;
        view.onChange = [&](const std::u16string&) { ++changes; };
        view.insertText(u"x", range);
        EXPECT_EQ(view.string(), u"안녕") << range.location << "," << range.length;
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(view.undoStepCount(), 0u);
    }
}

TEST(SimTextView, DeleteTakesAWholeCharacterAndIsItsOwnStep) {
    SimTextView view;
    // The emoji takes two UTF-16 units; deleting a single unit would leave half a surrogate pair
    // behind.
    view.type(u"a😀");
    view.deleteBackward();
    EXPECT_EQ(view.string(), u"a");
    EXPECT_TRUE(view.undo());
    EXPECT_EQ(view.string(), u"a😀");
}

TEST(SimTextView, NotEditableIgnoresTheUserButReportsItself) {
    auto view = viewWith(u"글", {1, 0});
    view.editable = false;
    view.type(u"x");
    view.deleteBackward();
    EXPECT_EQ(view.string(), u"글");
    EXPECT_FALSE(view.isEditable());
}

TEST(SimTextView, EveryChangeIsReportedWithTheWholeText) {
    SimTextView view;
    std::vector<std::u16string> seen;
    view.onChange = [&](const std::u16string& text) { seen.push_back(text); };
    view.type(u"가");
    view.insertText(u"나", {1, 0});
    view.undo();
    // The insert joined the typing step, so undo goes from "가나" straight to the empty text.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"가", u"가나", u""}));
}

}  // namespace
