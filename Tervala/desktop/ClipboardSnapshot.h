#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"
#include "support/Task.h"

namespace tervala {

// Every item of the pasteboard with all its representations, saved before the program uses the
// pasteboard and put back afterwards. What the program writes itself carries the transient
// markers so that clipboard managers skip it; the restored items too where the pasteboard says
// so.
class ClipboardSnapshot {
public:
    // The shared markers by which clipboard managers skip contents, written with empty data.
    static constexpr std::array<const char*, 2> transientTypes = Pasteboard::sharedTransientTypes;
    // How long the whole snapshot may take, whatever the owner of the contents does.
    static constexpr std::chrono::milliseconds readLimit{1000};

    // Absent when the contents could not be read whole within readLimit: the program must then
    // leave the pasteboard alone, since it could not give the user's contents back.
    static std::optional<ClipboardSnapshot> take(Pasteboard& pasteboard);
    // Clears the pasteboard and writes the saved items back, marked transient where the
    // pasteboard marks restored contents. The items move to the pasteboard, so a large image is
    // not copied again; the snapshot is used up.
    void restore() &&;

    // Leaves only text on the pasteboard, marked transient; the change count right after.
    static std::int64_t putTransient(Pasteboard& pasteboard, const std::string& text);
    // The pasteboard's new plain text once its change count moves past changeCount, polled
    // every 15 ms; absent when the limit passes first or the new contents hold no text.
    static Task<std::optional<std::string>> waitForNewText(Pasteboard& pasteboard,
                                                           std::int64_t changeCount,
                                                           std::chrono::duration<double> timeout);

    const std::vector<PasteboardItem>& items() const { return items_; }

private:
    ClipboardSnapshot(Pasteboard& pasteboard, std::vector<PasteboardItem> items)
        : pasteboard_(&pasteboard), items_(std::move(items)) {}

    Pasteboard* pasteboard_;
    std::vector<PasteboardItem> items_;
};

}  // namespace tervala
