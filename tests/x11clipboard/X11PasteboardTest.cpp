#include "platform/x11clipboard/X11Pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <cstdio>
#include <map>
#include <utility>

#include "Tervala/desktop/ClipboardSnapshot.h"

namespace tervala::testing {
namespace {

using x11clipboard::X11Pasteboard;

// What another program offers: text, markup, an image's bytes (with NULs) and a block large
// enough that X11 sends it in parts (INCR).
std::map<std::string, QByteArray> offered() {
    QByteArray image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QByteArray large(qsizetype{3} * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>((i * 7919) % 251);
    }
    return {{"text/plain", QByteArray("안녕 😀 세계")},
            {"text/html", QByteArray("<b>안녕</b> 😀")},
            {"image/png", image},
            {"application/x-tervala-large", large}};
}

std::string program() {
    return QCoreApplication::applicationFilePath().toStdString();
}

// A second process of this program that owns the clipboard with offered() until it ends.
class Owner {
public:
    Owner() {
        process_.start(QString::fromStdString(program()), {QStringLiteral("own")});
        process_.waitForReadyRead(10000);
    }
    ~Owner() { end(); }
    void end() {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// What a second process reads from the clipboard: each offered type with its bytes. This one
// keeps serving its events meanwhile, since it may be the owner the reader asks.
std::map<std::string, QByteArray> readElsewhere() {
    QProcess reader;
    reader.start(QString::fromStdString(program()), {QStringLiteral("read")});
    QElapsedTimer timer;
    timer.start();
    while (reader.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        reader.waitForFinished(10);
    }
    std::map<std::string, QByteArray> read;
    QDataStream stream(reader.readAllStandardOutput());
    while (!stream.atEnd()) {
        QString type;
        QByteArray bytes;
        stream >> type >> bytes;
        read[type.toStdString()] = bytes;
    }
    return read;
}

QByteArray bytes(const Data& data) {
    return {reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())};
}

void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The program watches the clipboard from its start, so it has seen the owner take it (and
// Qt has the owner's time, without which it could not take the clipboard back). A change is
// not enough to wait for: the news of an earlier owner's end may be the one that arrives.
class X11PasteboardTest : public ::testing::Test {
protected:
    void takenByOwner() {
        const std::int64_t before = pasteboard.changeCount();
        owner = std::make_unique<Owner>();
        QElapsedTimer timer;
        timer.start();
        while (!(pasteboard.changeCount() != before && offersEveryType()) &&
               timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_NE(pasteboard.changeCount(), before) << "another program taking it is a change";
        ASSERT_TRUE(offersEveryType());
    }

    bool offersEveryType() {
        const std::vector<std::string> types = pasteboard.types(0);
        const std::map<std::string, QByteArray> wanted = offered();
        return std::all_of(wanted.begin(), wanted.end(), [&](const auto& entry) {
            return std::find(types.begin(), types.end(), entry.first) != types.end();
        });
    }

    X11Pasteboard pasteboard;
    std::unique_ptr<Owner> owner;
};

TEST_F(X11PasteboardTest, ReadsEveryTargetOfAnotherProgramByteForByte) {
    takenByOwner();
    ASSERT_EQ(pasteboard.itemCount(), 1u);
    const std::vector<std::string> types = pasteboard.types(0);
    for (const auto& [type, data] : offered()) {
        EXPECT_EQ(bytes(*pasteboard.data(0, type)), data) << type;
    }
    for (const char* meta : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}) {
        EXPECT_EQ(std::find(types.begin(), types.end(), meta), types.end()) << meta;
    }
    EXPECT_EQ(pasteboard.string(Pasteboard::plainTextType), "안녕 😀 세계");
}

TEST_F(X11PasteboardTest, ASnapshotRestoredIsServedByteForByteAfterTheOwnerIsGone) {
    takenByOwner();
    ClipboardSnapshot snapshot = *ClipboardSnapshot::take(pasteboard);
    const std::int64_t written = ClipboardSnapshot::putTransient(pasteboard, "TRANSLATED");
    processEventsFor(200);
    EXPECT_EQ(pasteboard.changeCount(), written) << "its own write is no change by another";
    const std::map<std::string, QByteArray> translated = readElsewhere();
    EXPECT_EQ(translated.at("text/plain"), QByteArray("TRANSLATED"));
    EXPECT_EQ(translated.at("x-kde-passwordManagerHint"), QByteArray("secret"));

    std::move(snapshot).restore();
    owner->end();
    const std::map<std::string, QByteArray> read = readElsewhere();
    for (const auto& [type, data] : offered()) {
        ASSERT_TRUE(read.contains(type)) << type;
        EXPECT_EQ(read.at(type), data) << type;
    }
}

int own() {
    auto* mime = new QMimeData();
    for (const auto& [type, data] : offered()) {
        mime->setData(QString::fromStdString(type), data);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    std::puts("ready");
    std::fflush(stdout);
    return QGuiApplication::exec();
}

int read() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    for (const QString& format : mime->formats()) {
        stream << format << mime->data(format);
    }
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
}

}  // namespace
}  // namespace tervala::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("skipped: no X display (run under tests/e2e/harness.sh)");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments[1] == QStringLiteral("own")) {
        return tervala::testing::own();
    }
    if (arguments.size() > 1 && arguments[1] == QStringLiteral("read")) {
        return tervala::testing::read();
    }
    return RUN_ALL_TESTS();
}
