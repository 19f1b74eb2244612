#include "platform/qt/NotificationToastPanel.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <vector>

#include "QtTestLoop.h"

using namespace std::chrono_literals;

namespace tervala::testing {
namespace {

using qt::NotificationToastPanel;

// A notification server on the session bus, keeping what it was asked.
class NotificationServer final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("Notify")) {
            const QList<QVariant> arguments = message.arguments();
            summaries.push_back(arguments.value(3).toString());
            const auto hints = qdbus_cast<QVariantMap>(arguments.value(6).value<QDBusArgument>());
            transient.push_back(hints.value(QStringLiteral("transient")).toBool());
            connection.send(message.createReply(QVariant::fromValue(++lastId)));
            return true;
        }
        if (message.member() == QStringLiteral("CloseNotification")) {
            closed.push_back(message.arguments().value(0).toUInt());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString& /*path*/) const override { return {}; }

    std::vector<QString> summaries;
    std::vector<bool> transient;
    std::vector<std::uint32_t> closed;
    std::uint32_t lastId = 0;
};

class NotificationToastPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            GTEST_SKIP() << "needs a session bus (the harness's)";
        }
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(
            bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));
        panel.make({.contentSize = {120, 30}, .cornerRadius = 8, .fontSize = 13});
    }
    void TearDown() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }

    NotificationServer server;
    NotificationToastPanel panel;
};

TEST_F(NotificationToastPanelTest, ShowsTheTextAsATransientNotificationAndClosesIt) {
    EXPECT_TRUE(NotificationToastPanel::available());
    panel.setText("바꿀 한글이 없습니다");
    panel.orderFrontRegardless();
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(runQtUntil([this] { return !server.summaries.empty(); }, 5s));
    EXPECT_EQ(server.summaries, std::vector<QString>{QStringLiteral("바꿀 한글이 없습니다")});
    EXPECT_EQ(server.transient, std::vector<bool>{true});

    // Closed once the server's number is known.
    ASSERT_TRUE(runQtUntil([this] { return server.lastId == 1; }, 5s));
    QCoreApplication::processEvents();
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
    ASSERT_TRUE(runQtUntil([this] { return !server.closed.empty(); }, 5s));
    EXPECT_EQ(server.closed, std::vector<std::uint32_t>{1});
}

// A toast that goes before the server has answered is closed as soon as the answer comes.
TEST_F(NotificationToastPanelTest, AToastGoneBeforeTheAnswerIsClosedWhenItComes) {
    panel.setText("짧게");
    panel.orderFrontRegardless();
    panel.orderOut();
    ASSERT_TRUE(runQtUntil([this] { return !server.closed.empty(); }, 5s));
    EXPECT_EQ(server.closed, std::vector<std::uint32_t>{server.lastId});
}

}  // namespace
}  // namespace tervala::testing
