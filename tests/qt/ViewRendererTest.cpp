#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "QtTestLoop.h"
#include "Typing.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/SymbolWidget.h"

using namespace tervala;
using namespace std::chrono_literals;

namespace {

// What the controls of a screen were asked to do.
struct Calls {
    std::vector<std::string> log;
    std::function<void()> note(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
};

ViewNode everyKind(Calls& calls, const std::string& greeting = "안녕하세요") {
    return vstack(
               Alignment::leading, 8,
               {hstack(
                    Alignment::center, 12,
                    {ViewNode(AppIcon{}).frame(44, 44), text(greeting, {.font = TextFont::title2}),
                     Spacer{}, Symbol{"checkmark.circle.fill", {.color = ViewColor::green}}}),
                Divider{}, Button{.title = "받기", .action = calls.note("받기")},
                Button{.title = "시스템 설정에서 받기",
                       .action = calls.note("link"),
                       .kind = Button::Kind::link},
                Button{.title = "꺼진 단추", .action = calls.note("disabled"), .enabled = false},
                Picker{
                    .title = "쓸 AI",
                    .items =
                        {{.title = "Claude Code", .tag = "claude"},
                         {.title = "Codex (설치되어 있지 않음)", .tag = "codex", .enabled = false},
                         PickerItem::divider(),
                         {.title = "쓰지 않음", .tag = ""}},
                    .selection = "claude",
                    .onChange =
                        [&calls](const std::string& tag) { calls.log.push_back("pick " + tag); }},
                Toggle{
                    .title = "로그인할 때 자동 실행",
                    .isOn = true,
                    .onChange = [&calls](bool on) { calls.log.emplace_back(on ? "on" : "off"); }},
                overlay(Alignment::topLeading,
                        {ViewNode(TextEditor{.placeholder = "여기에 쓰십시오"}).frame({}, 44),
                         text("덧씌운 글", {.color = ViewColor::tertiary})}),
                hstack(Alignment::center, 6, {ProgressIndicator{}, text("받는 중…")})})
        .padding(EdgeInsets::all(20))
        .frame(500);
}

template <class T>
T* named(QWidget& root, const QString& name) {
    return root.findChild<T*>(name);
}

QStringList labelTexts(QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

TEST(ViewRenderer, EveryKindOfNodeBecomesItsControlAndActs) {
    Calls calls;
    qt::QtWindow window;
    window.setContent(everyKind(calls));
    window.show();

    EXPECT_EQ(window.width(), 500) << "the root's frame sets the width";
    const QStringList texts = labelTexts(window);
    EXPECT_TRUE(texts.contains(QString::fromUtf8("안녕하세요")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("받는 중…")));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("쓸 AI")));
    const auto* icon = named<QLabel>(window, QStringLiteral("app icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->parentWidget()->size(), QSize(44, 44));
    std::vector<std::string> symbols;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* symbol = dynamic_cast<qt::SymbolWidget*>(widget)) {
            symbols.push_back(symbol->name());
        }
    }
    EXPECT_EQ(symbols, (std::vector<std::string>{"checkmark.circle.fill"}));
    EXPECT_EQ(window.findChildren<QProgressBar*>().size(), 1);
    EXPECT_FALSE(window.findChildren<QFrame*>().isEmpty());

    QTest::mouseClick(named<QPushButton>(window, QString::fromUtf8("button:받기")), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(window, QString::fromUtf8("button:시스템 설정에서 받기")),
                      Qt::LeftButton);
    auto* disabled = named<QPushButton>(window, QString::fromUtf8("button:꺼진 단추"));
    EXPECT_FALSE(disabled->isEnabled());
    QTest::mouseClick(disabled, Qt::LeftButton);

    auto* picker = named<QComboBox>(window, QString::fromUtf8("picker:쓸 AI"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Claude Code"));
    const auto* items = qobject_cast<QStandardItemModel*>(picker->model());
    EXPECT_FALSE(items->item(1)->isEnabled()) << "a missing tool cannot be chosen";
    EXPECT_EQ(picker->count(), 4) << "two tools, the line between groups, and none";
    emit picker->activated(3);

    auto* toggle = named<QCheckBox>(window, QString::fromUtf8("toggle:로그인할 때 자동 실행"));
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(4, toggle->height() / 2));

    EXPECT_EQ(calls.log, (std::vector<std::string>{"받기", "link", "pick ", "off"}));
    auto* editor = window.renderer().editor(0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->placeholderText(), QString::fromUtf8("여기에 쓰십시오"));
    EXPECT_EQ(editor->parentWidget()->height(), 44);
}

TEST(ViewRenderer, ANewTreeKeepsTheFocusedEditorWithItsTextAndUndo) {
    Calls calls;
    qt::QtWindow window;
    std::u16string bound;
    const auto screen = [&](const std::string& title, int buttons) {
        std::vector<ViewNode> row;
        row.reserve(buttons);
        for (int i = 0; i < buttons; ++i) {
            row.emplace_back(Button{.title = "단추 " + std::to_string(i)});
        }
        return vstack(
            Alignment::leading, 6,
            {text(title), hstack(Alignment::center, 4, std::move(row)),
             TextEditor{.text = bound, .onChange = [&](const std::u16string& t) { bound = t; }}});
    };
    window.setContent(screen("처음", 1));
    window.show();
    window.activateWindow();
    auto* editor = window.renderer().editor(0);
    editor->setFocus();
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return editor->hasFocus(); }, 2s));
    tervala::testing::typeText(editor, QString::fromUtf8("안녕"));
    EXPECT_EQ(bound, u"안녕");

    // A changed text, and a row that grew so that it is built anew.
    window.setContent(screen("다음", 3));
    EXPECT_EQ(window.renderer().editor(0), editor);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->string(), u"안녕");
    EXPECT_TRUE(editor->document()->isUndoAvailable());
    EXPECT_TRUE(labelTexts(window).contains(QString::fromUtf8("다음")));
    EXPECT_EQ(window.findChildren<QPushButton*>().size(), 3);

    // A value set from outside takes the editor's place.
    bound = u"바깥에서";
    window.setContent(screen("다음", 3));
    EXPECT_EQ(editor->string(), u"바깥에서");
}

TEST(ViewRenderer, APartBuiltAnewGivesTheFocusBackToTheSameControl) {
    qt::QtWindow window;
    const auto row = [](bool withReset) {
        std::vector<ViewNode> children{text("빠른 번역"), Spacer{}, Button{.title = "바꾸기"}};
        if (withReset) {
            children.emplace_back(Button{.title = "기본값"});
        }
        return hstack(Alignment::center, 8, std::move(children));
    };
    window.setContent(vstack(Alignment::leading, 4, {row(true)}));
    window.show();
    window.activateWindow();
    auto* change = named<QPushButton>(window, QString::fromUtf8("button:바꾸기"));
    change->setFocus();
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return change->hasFocus(); }, 2s));
    window.setContent(vstack(Alignment::leading, 4, {row(false)}));
    const QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QString::fromUtf8("button:바꾸기"));
    EXPECT_EQ(named<QPushButton>(window, QString::fromUtf8("button:기본값")), nullptr);
}

TEST(ViewRenderer, ControlsCallTheClosuresOfTheNewestTree) {
    Calls calls;
    qt::QtWindow window;
    window.setContent(
        vstack(Alignment::leading, 0, {Button{.title = "확인", .action = calls.note("old")}}));
    auto* button = named<QPushButton>(window, QString::fromUtf8("button:확인"));
    window.setContent(
        vstack(Alignment::leading, 0, {Button{.title = "확인", .action = calls.note("new")}}));
    EXPECT_EQ(named<QPushButton>(window, QString::fromUtf8("button:확인")), button)
        << "updated in place";
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"new"}));
}

}  // namespace
