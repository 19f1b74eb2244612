#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"
#include "platform/wayland/DBusSignalRelay.h"
#include "platform/wayland/RemoteDesktopSession.h"

namespace tervala::wayland {

// The clipboard through the desktop portal's Clipboard interface, in the program's RemoteDesktop
// session (GNOME 45 and later). One item, whose representations are the owner's MIME types; the
// platform's plain text is UTF-8 text/plain. The portal announces only the owners that come after
// the session started, so until one has been announced the clipboard cannot say what it holds
// (the core then writes into the field directly or refuses). What the program writes is served
// from memory, byte for byte, for as long as it owns the clipboard. Reads are bounded as the
// data-control clipboard's are: an owner silent for half a second, writing for more than three
// seconds or more than 256 MB gives no data, and the whole read then nothing.
class PortalPasteboard final : public Pasteboard {
public:
    explicit PortalPasteboard(RemoteDesktopSession& session);

    std::optional<std::size_t> itemCount() const override;
    std::vector<std::string> types(std::size_t item) const override;
    std::optional<Data> data(std::size_t item, const std::string& type) const override;
    std::optional<std::vector<PasteboardItem>> readContents(
        std::chrono::milliseconds limit) const override;
    // A clipboard manager that keeps contents alive once their owner quits would drop marked
    // ones, and the user's restored copy would end with the program.
    bool marksRestoredContents() const override { return false; }
    std::int64_t clearContents() override;
    bool writeObjects(std::vector<PasteboardItem> items) override;
    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<std::string> string(const std::string& type) const override;

private:
    bool ours(const QDBusMessage& signal) const;
    void ownerChanged(const QDBusMessage& signal);
    void transferRequested(const QDBusMessage& signal);
    std::optional<Data> receive(const std::string& type,
                                std::chrono::steady_clock::time_point deadline) const;
    bool offer(const std::vector<std::string>& types);
    bool replacedSinceAsked() const;

    RemoteDesktopSession& session_;
    DBusSignalRelay ownerRelay_;
    DBusSignalRelay transferRelay_;
    // Whether an owner has been announced since the session started.
    bool ownerKnown_ = false;
    std::vector<std::string> ownerTypes_;
    // The program's offers the desktop has not yet announced as its own: a transfer asked for
    // meanwhile is of the contents they replaced, which the desktop has dropped.
    int unconfirmedOffers_ = 0;
    std::chrono::steady_clock::time_point lastOffer_;
    // What the program serves while it owns the clipboard.
    std::shared_ptr<const std::vector<PasteboardEntry>> served_;
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::wayland
