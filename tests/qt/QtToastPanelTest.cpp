#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include "QtTestLoop.h"
#include "platform/qt/QtToastPanel.h"

using namespace std::chrono_literals;
using tervala::Point;
using tervala::Size;
using tervala::ToastPanelStyle;
using tervala::qt::QtToastPanel;

namespace {

bool onRealDesktop() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// The window the window manager calls active, as another program would read it.
QString activeWindowOfTheDesktop() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    return out.section(QLatin1Char('#'), 1).trimmed();
}

void click(QPoint at) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

class ToastPanelTest : public ::testing::Test {
protected:
    void showToast(const std::string& text, Point origin) {
        panel.make(ToastPanelStyle{.contentSize = {200, 34}, .cornerRadius = 10, .fontSize = 13});
        panel.setText(text);
        const Size label = panel.labelFittingSize();
        panel.setContentSize({label.width + 28, label.height + 16});
        panel.setFrameOrigin(origin);
        panel.setAlphaValue(1);
        panel.orderFrontRegardless();
    }

    QtToastPanel panel;
};

TEST_F(ToastPanelTest, SitsWhereTheCoreSaysCountedFromTheBottomLeft) {
    showToast("번역하는 중…", {300, 500});
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QWidget* window = panel.window();
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return window->isVisible(); }, 2s));
    EXPECT_EQ(window->pos(), QPoint(300, primary.bottom() + 1 - 500 - window->height()));
    EXPECT_GT(window->width(), 28);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(ToastPanelTest, LongerAndWiderTextsAskForMoreRoom) {
    panel.make(ToastPanelStyle{.contentSize = {200, 34}, .cornerRadius = 10, .fontSize = 13});
    panel.setText("abc");
    const double latin = panel.labelFittingSize().width;
    panel.setText("가나다");
    const double korean = panel.labelFittingSize().width;
    panel.setText("가나다가나다");
    EXPECT_GT(korean, latin);
    EXPECT_GT(panel.labelFittingSize().width, korean);
}

TEST_F(ToastPanelTest, AFadeEndsAtItsAlphaAndCallsBackWhenItsTimeIsUp) {
    showToast("완료", {100, 100});
    int completions = 0;
    panel.animateAlpha(0, 60ms, [&] { ++completions; });
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return completions == 1; }, 2s));
    EXPECT_DOUBLE_EQ(panel.alphaValue(), 0);
    // Set directly meanwhile: the fade stops where it is, and the completion still comes.
    panel.animateAlpha(0, 60ms, [&] { ++completions; });
    panel.setAlphaValue(1);
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return completions == 2; }, 2s));
    EXPECT_DOUBLE_EQ(panel.alphaValue(), 1);
}

TEST_F(ToastPanelTest, NeverTakesTheFocusNorTheClicksFromTheWindowThatHasThem) {
    if (!onRealDesktop()) {
        GTEST_SKIP() << "needs an X server and a window manager: run under tests/e2e/harness.sh";
    }
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("field"));
    field.setText(QString::fromUtf8("안녕하세요"));
    field.resize(400, 60);
    field.move(200, 200);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(tervala::testing::runQtUntil(
        [&] { return field.hasFocus() && field.isActiveWindow(); }, 5s));
    const auto fieldId = QStringLiteral("0x%1").arg(field.winId(), 0, 16);
    ASSERT_TRUE(
        tervala::testing::runQtUntil([&] { return activeWindowOfTheDesktop() == fieldId; }, 5s));

    // Right over the field.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = field.frameGeometry();
    showToast("번역하는 중…", {static_cast<double>(frame.left() + 40),
                               static_cast<double>(primary.bottom() + 1 - frame.bottom() + 5)});
    ASSERT_TRUE(tervala::testing::runQtUntil(
        [&] {
            return panel.window()->windowHandle() && panel.window()->windowHandle()->isExposed();
        },
        5s));
    ASSERT_TRUE(panel.window()->geometry().intersects(field.geometry()));

    int fieldClicks = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } counter(fieldClicks);
    field.installEventFilter(&counter);
    click(panel.window()->geometry().center());
    EXPECT_TRUE(tervala::testing::runQtUntil([&] { return fieldClicks > 0; }, 3s))
        << "the click went through the toast to the field";

    EXPECT_TRUE(field.hasFocus());
    EXPECT_EQ(QGuiApplication::focusWindow(), field.windowHandle());
    EXPECT_EQ(activeWindowOfTheDesktop(), fieldId);
}

}  // namespace
