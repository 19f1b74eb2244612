/*
 * Saves the pasteboard's contents and puts them back, places text there marked as transient, and
 * waits for new text to arrive. The three are linked by the pasteboard's change count:
 * putTransient() returns the count after its own write, and waitForNewText() takes a count and
 * watches for a different one. Nothing announces a change here, so the wait polls.
 */
#include "Tervala/desktop/ClipboardSnapshot.h"

#include <algorithm>

#include "support/Sleep.h"

namespace tervala {

namespace {

constexpr std::chrono::milliseconds pollInterval{15};

void addMissingMarkers(PasteboardItem& item, const std::vector<PasteboardEntry>& markers) {
    for (const PasteboardEntry& marker : markers) {
        // Markers are matched by type alone: an entry the item already has keeps its data, and no
        // type is added twice.
        const bool present = std::any_of(item.begin(), item.end(), [&](const PasteboardEntry& e) {
            return e.type == marker.type;
        });
        if (!present) {
            item.push_back(marker);
        }
    }
}

}  // namespace

std::optional<ClipboardSnapshot> ClipboardSnapshot::take(Pasteboard& pasteboard) {
    std::optional<std::vector<PasteboardItem>> items = pasteboard.readContents(readLimit);
    // Without a complete reading there is no snapshot, so a failed read cannot be mistaken for an
    // empty pasteboard.
    if (!items) {
        return std::nullopt;
    }
    return ClipboardSnapshot(pasteboard, std::move(*items));
}

void ClipboardSnapshot::restore() && {
    // Cleared even for an empty snapshot, since empty is then the state to return to.
    pasteboard_->clearContents();
    if (items_.empty()) {
        return;
    }
    std::vector<PasteboardItem> restored = std::move(items_);
    if (pasteboard_->marksRestoredContents()) {
        const std::vector<PasteboardEntry> markers = pasteboard_->transientMarkers();
        for (PasteboardItem& item : restored) {
            addMissingMarkers(item, markers);
        }
    }
    pasteboard_->writeObjects(std::move(restored));
}

std::int64_t ClipboardSnapshot::putTransient(Pasteboard& pasteboard, const std::string& text) {
    pasteboard.clearContents();
    PasteboardItem item{{Pasteboard::plainTextType, dataOf(text)}};
    addMissingMarkers(item, pasteboard.transientMarkers());
    std::vector<PasteboardItem> items;
    items.push_back(std::move(item));
    pasteboard.writeObjects(std::move(items));
    // Read after the write, so the count already covers the clearing and writing above.
    return pasteboard.changeCount();
}

Task<std::optional<std::string>> ClipboardSnapshot::waitForNewText(
    Pasteboard& pasteboard, std::int64_t changeCount, std::chrono::duration<double> timeout) {
    EventLoop& loop = co_await currentLoop();
    const WallTime deadline =
        loop.wallNow() + std::chrono::duration_cast<WallTime::duration>(timeout);
    // The time is tested first, so a timeout of zero gives no text even if the count already
    // differs.
    while (loop.wallNow() < deadline) {
        if (pasteboard.changeCount() != changeCount) {
            // The first change ends the wait, whether or not it brought plain text.
            co_return pasteboard.string(Pasteboard::plainTextType);
        }
        co_await sleepFor(pollInterval);
    }
    co_return std::nullopt;
}

}  // namespace tervala
