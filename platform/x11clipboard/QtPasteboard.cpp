/*
 * Maps the Pasteboard interface onto Qt's clipboard and keeps a change count beside it. Reads
 * fetch Qt's current mime data anew and translate between its formats and the platform's type
 * names. Clears and writes first try to bring Qt's idea of the server's time up to date, then go
 * through Qt and move the count. The handler for Qt's change signal ties the two together: it
 * counts contents this program does not own and marks the time as stale, unless the program's own
 * clear is running.
 */
#include "platform/x11clipboard/QtPasteboard.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <array>

namespace tervala::x11clipboard {

namespace {

// What X11 and Qt add to every owner's targets; none of them is the user's data.
constexpr std::array<std::string_view, 5> metaTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP",
                                                         "SAVE_TARGETS", "application/x-qt-image"};
constexpr std::array<std::string_view, 2> transientMarkers = {"org.nspasteboard.TransientType",
                                                              "org.nspasteboard.ConcealedType"};
constexpr const char* managerHint = "x-kde-passwordManagerHint";
// How long the server's time may take to come back: one round trip.
constexpr qint64 timeDeadline = 200;

// Sees the property change on one window go past Qt's event handling.
class PropertyChangeSeen final : public QAbstractNativeEventFilter {
public:
    explicit PropertyChangeSeen(xcb_window_t window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& /*type*/, void* message,
                           qintptr* /*result*/) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of the type marks an event sent by a client, so it is masked off before the
        // comparison.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == window_) {
            seen = true;
        }
        // False lets Qt handle the event as well, and that is how Qt itself learns the new time.
        return false;
    }
    bool seen = false;

private:
    xcb_window_t window_;
};

bool isMeta(const std::string& type) {
    return std::find(metaTargets.begin(), metaTargets.end(), type) != metaTargets.end();
}

// Qt owns the object and may drop it when the clipboard changes, so it is fetched for each call
// and not kept.
const QMimeData* contents() {
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

QString qtType(const std::string& type) {
    return type == Pasteboard::plainTextType ? QStringLiteral("text/plain;charset=utf-8")
                                             : QString::fromStdString(type);
}

}  // namespace

QtPasteboard::QtPasteboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, &watch_,
                     [this, clipboard](QClipboard::Mode mode) {
                         // When the notice for its own write comes, the program owns the
                         // clipboard, so that notice is passed over here.
                         if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) {
                             ++changeCount_;
                             // A notice during the program's own clear leaves the flag as it was;
                             // another one that gets here makes it false, and the next clear or
                             // write refreshes.
                             serverTimeCurrent_ = serverTimeCurrent_ && clearing_;
                         }
                     });
}

std::optional<std::size_t> QtPasteboard::itemCount() const {
    const QMimeData* mime = contents();
    if (mime == nullptr) {
        return std::nullopt;
    }
    // No mime data at all gives nullopt, while data with nothing but meta targets counts as 0
    // items.
    return types(0).empty() ? 0 : 1;
}

std::vector<std::string> QtPasteboard::types(std::size_t item) const {
    const QMimeData* mime = contents();
    std::vector<std::string> found;
    if (item != 0 || mime == nullptr) {
        return found;
    }
    if (mime->hasText()) {
        found.emplace_back(plainTextType);
    }
    for (const QString& format : mime->formats()) {
        std::string type = format.toStdString();
        if (!isMeta(type) && std::find(found.begin(), found.end(), type) == found.end()) {
            found.push_back(std::move(type));
        }
    }
    return found;
}

std::optional<Data> QtPasteboard::data(std::size_t item, const std::string& type) const {
    const QMimeData* mime = contents();
    if (item != 0 || mime == nullptr) {
        return std::nullopt;
    }
    const QByteArray bytes =
        type == plainTextType ? mime->text().toUtf8() : mime->data(QString::fromStdString(type));
    // Null bytes alone do not prove the type is missing: a format that is offered but empty gives
    // empty Data, and one that is not offered gives nullopt.
    if (bytes.isNull() && !mime->hasFormat(qtType(type))) {
        return std::nullopt;
    }
    return Data(bytes.begin(), bytes.end());
}

void QtPasteboard::refreshServerTime() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(timeWindow_.winId());
    PropertyChangeSeen filter(window);
    // The filter must be in place before the request goes out, and must come off before it leaves
    // scope, since Qt holds a plain pointer to it.
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    // Appending nothing to a property changes nothing but still reports the time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(connection);
    QElapsedTimer timer;
    timer.start();
    while (!filter.seen && timer.elapsed() < timeDeadline) {
        // Slices of about 5 ms let the loop look at the filter and the deadline again. Other
        // handlers can run in here, the clipboard's change handler among them.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    // After a timeout the flag is false, so the next clear or write tries again.
    serverTimeCurrent_ = filter.seen;
}

std::int64_t QtPasteboard::clearContents() {
    if (!serverTimeCurrent_) {
        refreshServerTime();
    }
    clearing_ = true;
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    clearing_ = false;
    return ++changeCount_;
}

// X11 holds one item: the representations of every item given are offered together.
bool QtPasteboard::writeObjects(std::vector<PasteboardItem> items) {
    auto* mime = new QMimeData();
    for (const PasteboardItem& item : items) {
        for (const PasteboardEntry& entry : item) {
            const QByteArray bytes(reinterpret_cast<const char*>(entry.data.data()),
                                   static_cast<qsizetype>(entry.data.size()));
            if (entry.type == plainTextType) {
                // A later text replaces an earlier one: items with the texts "a" and "b" offer
                // "b".
                mime->setText(QString::fromUtf8(bytes));
            } else {
                mime->setData(QString::fromStdString(entry.type), bytes);
            }
            if (std::find(transientMarkers.begin(), transientMarkers.end(), entry.type) !=
                transientMarkers.end()) {
                mime->setData(QString::fromLatin1(managerHint), QByteArrayLiteral("secret"));
            }
        }
    }
    // Has to come before setMimeData, which makes the claim with the time Qt has then and takes
    // ownership of mime.
    if (!serverTimeCurrent_) {
        refreshServerTime();
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    ++changeCount_;
    return QGuiApplication::clipboard()->ownsClipboard();
}

std::optional<std::string> QtPasteboard::string(const std::string& type) const {
    const std::optional<Data> bytes = data(0, type);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace tervala::x11clipboard
