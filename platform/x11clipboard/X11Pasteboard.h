#pragma once

#include <QObject>

#include "platform/Pasteboard.h"
#include "platform/x11clipboard/X11SelectionOwner.h"
#include "platform/x11clipboard/X11SelectionReader.h"

namespace tervala::x11clipboard {

// The X11 clipboard, as one item whose representations are the owner's targets, each under
// its own name; X11's meta targets are left out. Another client's contents are read within one
// deadline; the program's own are served as given, and handed to the clipboard manager when it
// quits. Its transient contents carry the hint KDE's clipboard manager honours as well, and
// contents put back carry no marker, since a manager keeps the last unmarked contents alive
// after their owner quits. The platform's plain text is written as UTF8_STRING and the
// text/plain forms. The change count moves with every write and whenever another client takes
// the clipboard (its loss, and the XFixes notices Qt reports). A write the server refuses is
// reported as not written.
class X11Pasteboard final : public Pasteboard {
public:
    X11Pasteboard();

    std::optional<std::size_t> itemCount() const override;
    std::vector<std::string> types(std::size_t item) const override;
    std::optional<Data> data(std::size_t item, const std::string& type) const override;
    std::optional<std::vector<PasteboardItem>> readContents(
        std::chrono::milliseconds limit) const override;
    std::vector<PasteboardEntry> transientMarkers() const override;
    bool marksRestoredContents() const override { return false; }
    std::optional<bool> frontWindowHoldsSelection() const override {
        return reader_.activeClientHoldsPrimary();
    }
    // The clipboard changes hands in one step on X11: emptied first, it would be filled again
    // by a clipboard manager, whose claim could land after the write that follows. The clear is
    // therefore carried out only when no write follows it before the loop turns.
    std::int64_t clearContents() override;
    bool writeObjects(std::vector<PasteboardItem> items) override;
    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<std::string> string(const std::string& type) const override;

private:
    // The contents as one item's entries: empty when there are none or they cannot be read.
    std::vector<PasteboardEntry> current() const;

    // The context of the connection to Qt's clipboard notices, which ends with it.
    QObject watch_;
    X11SelectionReader reader_;
    X11SelectionOwner owner_;
    // A clear asked for and not yet carried out; the contents read as empty meanwhile.
    bool clearPending_ = false;
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::x11clipboard
