#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "QtTestLoop.h"
#include "platform/qt/QtLocalKeyMonitors.h"

using tervala::KeyEvent;
using tervala::qt::QtLocalKeyMonitors;
namespace EventFlags = tervala::EventFlags;
using namespace std::chrono_literals;

namespace {

QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                   bool repeat = false) {
    return {QEvent::KeyPress, key, modifiers, scanCode, 0, 0, QString(), repeat};
}

TEST(QtLocalKeyMonitors, KeysAreNamedByTheirPlaceOnTheKeyboard) {
    struct Case {
        const char* key;
        quint32 scanCode;
        std::uint16_t keyCode;
    };
    for (const Case& c : {Case{"a", 38, 0}, Case{"c", 54, 8}, Case{"z", 52, 6}, Case{"tab", 23, 48},
                          Case{"space", 65, 49}, Case{"escape", 9, 53}, Case{"1", 10, 18}}) {
        const auto event = QtLocalKeyMonitors::keyEventOf(keyPress(0, {}, c.scanCode));
        ASSERT_TRUE(event.has_value()) << c.key;
        EXPECT_EQ(event->keyCode, c.keyCode) << c.key;
    }
    EXPECT_FALSE(QtLocalKeyMonitors::keyEventOf(keyPress(0, {}, 255)).has_value());
    EXPECT_FALSE(QtLocalKeyMonitors::keyEventOf(keyPress(0, {}, 3)).has_value());
}

TEST(QtLocalKeyMonitors, ModifiersAndRepeatsCarryOver) {
    const auto event = QtLocalKeyMonitors::keyEventOf(
        keyPress(Qt::Key_Tab, Qt::AltModifier | Qt::ShiftModifier, 23, true));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->type, KeyEvent::keyDown);
    EXPECT_EQ(event->flags, EventFlags::option | EventFlags::shift);
    EXPECT_TRUE(event->isAutoRepeat);
}

TEST(QtLocalKeyMonitors, AMonitorSeesEachKeyOnceAndMaySwallowIt) {
    QtLocalKeyMonitors monitors;
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(tervala::testing::runQtUntil([&] { return field.hasFocus(); }, 2s));
    std::vector<std::uint16_t> seen;
    const auto token = monitors.addLocalMonitorForEvents(
        QtLocalKeyMonitors::keyDownMask, [&](const KeyEvent& event) -> std::optional<KeyEvent> {
            seen.push_back(event.keyCode);
            if (event.keyCode == 6) {
                return std::nullopt;
            }
            return event;
        });
    ASSERT_TRUE(token.has_value());
    for (const auto& [key, text, scanCode] :
         {std::tuple{Qt::Key_A, "a", 38U}, std::tuple{Qt::Key_Z, "z", 52U}}) {
        QKeyEvent press(QEvent::KeyPress, key, {}, scanCode, 0, 0, QString::fromLatin1(text));
        QCoreApplication::sendEvent(field.windowHandle(), &press);
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0, 6}));
    EXPECT_EQ(field.text(), QStringLiteral("a")) << "the swallowed z never reached the field";
    monitors.removeMonitor(*token);
}

}  // namespace
