#include "platform/qtclipboard/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <array>

namespace tervala::qtclipboard {

namespace {

// What X11 and Qt add to every owner's targets; none of them is the user's data.
constexpr std::array<std::string_view, 5> metaTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP",
                                                         "SAVE_TARGETS", "application/x-qt-image"};
constexpr std::array<std::string_view, 2> transientMarkers = {"org.nspasteboard.TransientType",
                                                              "org.nspasteboard.ConcealedType"};
constexpr const char* managerHint = "x-kde-passwordManagerHint";

bool isMeta(const std::string& type) {
    return std::find(metaTargets.begin(), metaTargets.end(), type) != metaTargets.end();
}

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
                         if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) {
                             ++changeCount_;
                         }
                     });
}

std::optional<std::size_t> QtPasteboard::itemCount() const {
    const QMimeData* mime = contents();
    if (mime == nullptr) {
        return std::nullopt;
    }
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
    if (bytes.isNull() && !mime->hasFormat(qtType(type))) {
        return std::nullopt;
    }
    return Data(bytes.begin(), bytes.end());
}

std::int64_t QtPasteboard::clearContents() {
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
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
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    ++changeCount_;
    return true;
}

std::optional<std::string> QtPasteboard::string(const std::string& type) const {
    const std::optional<Data> bytes = data(0, type);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace tervala::qtclipboard
