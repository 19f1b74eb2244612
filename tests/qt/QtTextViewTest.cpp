#include <gtest/gtest.h>

#include "Typing.h"

#include "platform/qt/QtTextView.h"

using tervala::TextRange;
using tervala::qt::QtTextView;

namespace {

TEST(QtTextView, AReplacementIsOneUndoStepApartFromTheTypingBeforeIt) {
    QtTextView view;
    std::vector<std::u16string> reported;
    view.onChange = [&](const std::u16string& text) { reported.push_back(text); };
    tervala::testing::typeText(&view, QString::fromUtf8("안녕 세계"));
    view.breakUndoCoalescing();
    view.insertText(u"Hello", {0, 2});
    EXPECT_EQ(view.string(), u"Hello 세계");
    EXPECT_EQ(view.selectedRange(), (TextRange{5, 0})) << "the caret follows the replacement";
    EXPECT_EQ(reported.back(), u"Hello 세계");

    view.undo();
    EXPECT_EQ(view.string(), u"안녕 세계");
    view.undo();
    EXPECT_EQ(view.string(), u"");
}

TEST(QtTextView, PositionsAreUtf16UnitsAndTheTextComesBackUnitForUnit) {
    QtTextView view;
    const std::u16string text = u"😀\u00A0가\n나";
    view.setString(text);
    EXPECT_EQ(view.string(), text) << "no-break space and line break kept as they are";
    EXPECT_EQ(view.selectedRange(), (TextRange{6, 0}));
    view.insertText(u"X", {0, 2});
    EXPECT_EQ(view.string(), u"X\u00A0가\n나");
}

TEST(QtTextView, ARangeOutsideTheTextChangesNothing) {
    QtTextView view;
    view.setString(u"가나");
    for (const TextRange range : {TextRange{-1, 1}, TextRange{1, 5}, TextRange{3, 0}}) {
        view.insertText(u"X", range);
        EXPECT_EQ(view.string(), u"가나") << range.location << "," << range.length;
    }
}

TEST(QtTextView, ANewValueFromTheBindingIsNotReportedBack) {
    QtTextView view;
    int reports = 0;
    view.onChange = [&](const std::u16string&) { ++reports; };
    view.setString(u"안녕");
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(view.isEditable());
    view.setReadOnly(true);
    EXPECT_FALSE(view.isEditable());
}

}  // namespace
