/*
 * Reads and offers the clipboard through the Clipboard portal of a RemoteDesktop session. served_
 * holds what the program itself offers and ownerTypes_ the types another owner announced; reads
 * answer from served_ while it is set and ask the portal otherwise. ownerChanged() drops served_
 * when another program takes the clipboard, and transferRequested() writes the bytes when one
 * pastes. Offers and reads block the caller under a deadline.
 */
#include "platform/wayland/PortalPasteboard.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include <algorithm>

#include "platform/wayland/BoundedPipe.h"
#include "platform/wayland/ClipboardTypes.h"
#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/PortalMessages.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

// Bounds the reading of a whole item, not of each type, in readContents().
constexpr std::chrono::seconds readDeadline{3};
// How long the portal may take to answer a call of the clipboard's.
constexpr int callDeadlineMilliseconds = 1000;

// Each Clipboard call made here starts with the session handle; the caller appends the other
// arguments in the method's order.
QDBusMessage clipboardCall(const char* method, const QString& session) {
    QDBusMessage call = PortalMessages::call(PortalInterfaces::clipboard, method);
    call << QVariant::fromValue(QDBusObjectPath(session));
    return call;
}

// The time left, kept between 1 ms and the limit for one call: 3 s left gives 1000, 200 ms left
// gives 200, and a deadline already passed gives 1.
int remaining(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, callDeadlineMilliseconds));
}

}  // namespace

PortalPasteboard::PortalPasteboard(RemoteDesktopSession& session)
    : session_(session),
      ownerRelay_([this](const QDBusMessage& signal) { ownerChanged(signal); }),
      transferRelay_([this](const QDBusMessage& signal) { transferRequested(signal); }) {
    // Both signals come from the portal's own path, so each handler checks with ours() that its
    // session is meant.
    const QString path = QString::fromLatin1(PortalMessages::path);
    const QString interface = QString::fromLatin1(PortalInterfaces::clipboard);
    ownerRelay_.listen(path, interface, QStringLiteral("SelectionOwnerChanged"));
    transferRelay_.listen(path, interface, QStringLiteral("SelectionTransfer"));
}

std::optional<std::size_t> PortalPasteboard::itemCount() const {
    // No value means not known: the session has no clipboard, or neither an owner's announcement
    // nor a write by the program has come yet. That differs from 0, a clipboard known to be empty.
    if (!session_.hasClipboard() || (!ownerKnown_ && !served_)) {
        return std::nullopt;
    }
    return served_ || !ownerTypes_.empty() ? 1 : 0;
}

std::vector<std::string> PortalPasteboard::types(std::size_t item) const {
    std::vector<std::string> found;
    if (item != 0 || !itemCount()) {
        return found;
    }
    if (served_) {
        for (const PasteboardEntry& entry : *served_) {
            found.push_back(entry.type);
        }
        return found;
    }
    return ClipboardTypes::itemTypes(ownerTypes_);
}

std::optional<Data> PortalPasteboard::data(std::size_t item, const std::string& type) const {
    if (item != 0) {
        return std::nullopt;
    }
    // Each call gets the full 3 s, whereas readContents() shares one deadline among all its types.
    return receive(type, std::chrono::steady_clock::now() + readDeadline);
}

std::optional<std::vector<PasteboardItem>> PortalPasteboard::readContents(
    std::chrono::milliseconds limit) const {
    if (!itemCount()) {
        return std::nullopt;
    }
    // The caller can only shorten the time: a limit of 500 ms holds, one of 5 s becomes 3 s.
    const auto deadline =
        std::chrono::steady_clock::now() + std::min<std::chrono::milliseconds>(limit, readDeadline);
    return ClipboardTypes::readItem(
        types(0), [&](const std::string& type) { return receive(type, deadline); });
}

std::optional<Data> PortalPasteboard::receive(
    const std::string& type, std::chrono::steady_clock::time_point deadline) const {
    // The program's own contents are answered from memory, without a call to the portal.
    if (served_) {
        const PasteboardEntry* entry = ClipboardTypes::servedFor(*served_, type);
        return entry != nullptr ? std::optional(entry->data) : std::nullopt;
    }
    // SelectionRead must name a type as the owner announced it, so the wanted type is matched to
    // the announced ones first.
    const std::optional<std::string> wanted = ClipboardTypes::offeredFor(type, ownerTypes_);
    if (!session_.hasClipboard() || !wanted) {
        return std::nullopt;
    }
    QDBusMessage read = clipboardCall("SelectionRead", session_.handle());
    read << QString::fromStdString(*wanted);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::sessionBus().call(read, QDBus::Block, remaining(deadline));
    if (!reply.isValid() || !reply.value().isValid()) {
        appLog().error("portal: the clipboard's %{public}s could not be read: %{public}s", *wanted,
                       reply.error().message().toStdString());
        return std::nullopt;
    }
    // The descriptor closes with the reply; the read uses a copy of its own.
    const int fd = dup(reply.value().fileDescriptor());
    // A failed dup gives no data; otherwise the copy is closed below whether or not the read
    // succeeded.
    std::optional<Data> bytes = fd >= 0 ? BoundedPipe::readAll(fd, deadline) : std::nullopt;
    if (fd >= 0) {
        close(fd);
    }
    return bytes;
}

std::int64_t PortalPasteboard::clearContents() {
    served_.reset();
    // An empty offer sends nothing to the portal. With served_ gone, a later transfer finds no
    // entry and is answered as not written.
    offer({});
    return ++changeCount_;
}

// The portal holds one item: the representations of every item given are offered together.
bool PortalPasteboard::writeObjects(std::vector<PasteboardItem> items) {
    // Each write makes a new vector and leaves the old one unchanged, so a transfer still holding
    // the old one keeps its data.
    auto served = std::make_shared<std::vector<PasteboardEntry>>();
    for (PasteboardItem& item : items) {
        std::ranges::move(item, std::back_inserter(*served));
    }
    const std::vector<std::string> types = ClipboardTypes::offered(*served);
    // Set before the offer goes out, so that a transfer it brings finds its entries. served_ and
    // the count stand even where the portal refuses the offer; the return value tells of that.
    served_ = std::move(served);
    ++changeCount_;
    return offer(types);
}

bool PortalPasteboard::offer(const std::vector<std::string>& types) {
    if (!session_.hasClipboard()) {
        return false;
    }
    // GNOME refuses an offer of no type; what is no longer served is refused at its transfer.
    if (types.empty()) {
        return true;
    }
    QStringList mimeTypes;
    for (const std::string& type : types) {
        mimeTypes.append(QString::fromStdString(type));
    }
    QDBusMessage set = clipboardCall("SetSelection", session_.handle());
    set << QVariantMap{{QStringLiteral("mime_types"), mimeTypes}};
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(set, QDBus::Block, callDeadlineMilliseconds);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        appLog().error("portal: the clipboard was not taken: %{public}s",
                       answer.errorMessage().toStdString());
        return false;
    }
    // Counted until ownerChanged() hears the announcement of this offer. Until then a transfer may
    // have been asked for while the earlier contents stood.
    ++unconfirmedOffers_;
    lastOffer_ = std::chrono::steady_clock::now();
    return true;
}

// Bounded, in case an announcement never comes.
bool PortalPasteboard::replacedSinceAsked() const {
    return unconfirmedOffers_ > 0 && std::chrono::steady_clock::now() - lastOffer_ <
                                         std::chrono::milliseconds(callDeadlineMilliseconds);
}

std::optional<std::string> PortalPasteboard::string(const std::string& type) const {
    const std::optional<Data> bytes = data(0, type);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are taken as they are, with no conversion and no check of their encoding.
    return std::string(bytes->begin(), bytes->end());
}

bool PortalPasteboard::ours(const QDBusMessage& signal) const {
    const QList<QVariant> arguments = signal.arguments();
    return !arguments.isEmpty() &&
           arguments[0].value<QDBusObjectPath>().path() == session_.handle();
}

void PortalPasteboard::ownerChanged(const QDBusMessage& signal) {
    if (!ours(signal) || signal.arguments().size() < 2) {
        return;
    }
    const QVariantMap options = PortalMessages::dictionary(signal.arguments()[1]);
    // An announcement of the program's own offer settles one offer and leaves changeCount_ alone,
    // as writeObjects() has already raised it. After two quick writes the count is 2, and
    // transfers are refused until both are announced or 1000 ms have passed since the last. The
    // floor of 0 covers an announcement with no offer open.
    if (options.value(QStringLiteral("session_is_owner")).toBool()) {
        unconfirmedOffers_ = std::max(0, unconfirmedOffers_ - 1);
        return;
    }
    // Another owner settles every open offer at once, and what the program served is no longer the
    // clipboard's contents.
    unconfirmedOffers_ = 0;
    ownerKnown_ = true;
    ownerTypes_.clear();
    for (const QString& type :
         PortalMessages::strings(options.value(QStringLiteral("mime_types")))) {
        ownerTypes_.push_back(type.toStdString());
    }
    served_.reset();
    ++changeCount_;
}

void PortalPasteboard::transferRequested(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    if (!ours(signal) || arguments.size() < 3) {
        return;
    }
    const std::string type = arguments[1].toString().toStdString();
    const unsigned serial = arguments[2].toUInt();
    // The copied pointer keeps the entries alive while entry points into them, even if served_ is
    // replaced.
    const std::shared_ptr<const std::vector<PasteboardEntry>> served = served_;
    const PasteboardEntry* entry = served ? ClipboardTypes::servedFor(*served, type) : nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool written = false;
    // Writing for a transfer the desktop has dropped crashes xdg-desktop-portal 1.20.3 with
    // GNOME's backend, and every session goes with it.
    if (replacedSinceAsked()) {
        appLog().log(
            "portal: a paste asked for before the program replaced the clipboard is "
            "refused");
    } else if (entry != nullptr) {
        QDBusMessage write = clipboardCall("SelectionWrite", session_.handle());
        write << serial;
        const QDBusReply<QDBusUnixFileDescriptor> reply =
            bus.call(write, QDBus::Block, callDeadlineMilliseconds);
        // The copy is closed after writing and the reply's own descriptor at the end of this
        // branch, so both are closed before SelectionWriteDone is sent.
        const int fd = reply.isValid() ? dup(reply.value().fileDescriptor()) : -1;
        if (fd >= 0) {
            written = BoundedPipe::writeAll(fd, entry->data);
            close(fd);
        }
    }
    // Sent in every case, with false after a refusal, an unknown type or a failed write, so that
    // the desktop learns how the transfer ended.
    QDBusMessage done = clipboardCall("SelectionWriteDone", session_.handle());
    done << serial << written;
    bus.asyncCall(done, callDeadlineMilliseconds);
}

}  // namespace tervala::wayland
