#pragma once

#include <vector>

#include "platform/Pasteboard.h"
#include "support/EventLoop.h"

namespace tervala::sim {

// The general pasteboard in memory, with an optional clipboard manager that records what is
// copied (skipping contents marked transient) and can itself write at a chosen moment.
class SimPasteboard final : public Pasteboard {
public:
    explicit SimPasteboard(EventLoop& loop) : loop_(loop) {}

    std::optional<std::size_t> itemCount() const override { return contents.size(); }
    std::vector<std::string> types(std::size_t item) const override;
    std::optional<Data> data(std::size_t item, const std::string& type) const override;
    std::int64_t clearContents() override;
    bool writeObjects(std::vector<PasteboardItem> items) override;
    std::int64_t changeCount() const override { return count; }
    std::optional<std::string> string(const std::string& type) const override;
    std::optional<std::vector<PasteboardItem>> readContents(
        std::chrono::milliseconds limit) const override;
    bool marksRestoredContents() const override { return marksRestored; }
    std::optional<bool> frontWindowHoldsSelection() const override { return frontSelection; }

    // The scene: replaces the contents as another program's copy would.
    void setContents(std::vector<PasteboardItem> items);
    void setString(const std::string& text);
    // The clipboard manager replaces the contents at the given moment of the loop's clock.
    void clipboardManagerWritesAt(Duration when, std::vector<PasteboardItem> items);

    std::vector<PasteboardItem> contents;
    std::int64_t count = 0;
    // The scene: the contents' owner never hands them over, as a program that stopped does.
    bool ownerStalls = false;
    // Whether restored contents are marked transient, as on macOS; X11 keeps them unmarked.
    bool marksRestored = true;
    // Whether the front program is seen to hold a selection; absent, as on macOS.
    std::optional<bool> frontSelection;
    // Every set of contents the clipboard manager kept, oldest first.
    std::vector<std::vector<PasteboardItem>> clipboardHistory;

private:
    void recordInHistory();

    EventLoop& loop_;
};

}  // namespace tervala::sim
