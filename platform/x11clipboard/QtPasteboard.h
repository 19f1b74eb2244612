#pragma once

#include <QObject>
#include <QWindow>

#include "platform/Pasteboard.h"

namespace tervala::x11clipboard {

// The X11 clipboard through Qt, as one item whose representations are the owner's targets.
// X11's own meta targets, and the image form Qt derives for itself, are left out: copied back
// they would make Qt offer empty images. The platform's plain text is Qt's text. Contents this
// program writes are served by Qt for as long as the program owns the clipboard; contents
// marked transient also carry the hint KDE's clipboard manager honours. The change count moves
// with every write and whenever another client takes the clipboard (XFixes selection notices,
// as Qt reports them); Qt's late report of the program's own write is not a change. A write
// the server refuses is reported as not written.
class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard();

    std::optional<std::size_t> itemCount() const override;
    std::vector<std::string> types(std::size_t item) const override;
    std::optional<Data> data(std::size_t item, const std::string& type) const override;
    std::int64_t clearContents() override;
    bool writeObjects(std::vector<PasteboardItem> items) override;
    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<std::string> string(const std::string& type) const override;

private:
    // Brings Qt's idea of the X server's time up to now, which it stamps its claim on the
    // clipboard with: a claim older than the present owner's is refused by the server, and Qt
    // hears of the time only through events, which a program in the background rarely gets.
    void refreshServerTime();

    // The context of the connection to Qt's clipboard, which ends with it.
    QObject watch_;
    // A window never shown, whose property changes bring the server's time.
    QWindow timeWindow_;
    // Whether Qt's time is known to be no older than the present owner's claim: true after a
    // refresh until another client takes the clipboard, since the program's own claims and
    // clears are stamped with Qt's time. A press writes the clipboard up to four times, and
    // each refresh is a round trip to the server.
    bool serverTimeCurrent_ = false;
    // While the program's own clear runs, whose report is no other client's claim.
    bool clearing_ = false;
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::x11clipboard
