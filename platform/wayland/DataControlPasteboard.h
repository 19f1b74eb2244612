#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Pasteboard.h"
#include "platform/wayland/WaylandConnection.h"

struct wl_seat;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace tervala::wayland {

// The clipboard through wlroots' data-control protocol (sway, KWin), which lets a program in
// the background read and own it. It holds one item, whose representations are the owner's
// MIME types; the platform's plain text is UTF-8 text/plain. What the program writes is served
// from memory, byte for byte, for as long as it owns the clipboard. The change count moves with
// every write and whenever another client takes the clipboard; a write the compositor takes
// from the program at once is reported as not written. An owner that falls silent for half a
// second, writes for more than three seconds (or past the whole read's limit) or more than
// 256 MB gives no data, and the whole read then nothing.
class DataControlPasteboard final : public Pasteboard {
public:
    // Absent when the compositor offers no data control or no seat.
    static std::unique_ptr<DataControlPasteboard> open(
        std::unique_ptr<WaylandConnection> connection);
    ~DataControlPasteboard() override;
    DataControlPasteboard(const DataControlPasteboard&) = delete;
    DataControlPasteboard& operator=(const DataControlPasteboard&) = delete;

    std::optional<std::size_t> itemCount() const override;
    std::vector<std::string> types(std::size_t item) const override;
    std::optional<Data> data(std::size_t item, const std::string& type) const override;
    std::optional<std::vector<PasteboardItem>> readContents(
        std::chrono::milliseconds limit) const override;
    std::vector<PasteboardEntry> transientMarkers() const override;
    // A clipboard manager that keeps contents alive once their owner quits would drop marked
    // ones, and the user's restored copy would end with the program.
    bool marksRestoredContents() const override { return false; }
    std::int64_t clearContents() override;
    bool writeObjects(std::vector<PasteboardItem> items) override;
    std::int64_t changeCount() const override;
    std::optional<std::string> string(const std::string& type) const override;

    // Events of the compositor, on the connection's thread.
    void offered(zwlr_data_control_offer_v1* offer);
    void offerHasType(zwlr_data_control_offer_v1* offer, const char* type);
    void selected(zwlr_data_control_offer_v1* offer);
    void sendRequested(zwlr_data_control_source_v1* source, const char* type, int fd);
    void cancelled(zwlr_data_control_source_v1* source);
    void finished();

private:
    // What the program serves, type by type, in the order offered.
    using Served = std::vector<PasteboardEntry>;

    explicit DataControlPasteboard(std::unique_ptr<WaylandConnection> connection)
        : connection_(std::move(connection)) {}
    // The bytes of a type of the present contents, read by the deadline.
    std::optional<Data> receive(const std::string& type,
                                std::chrono::steady_clock::time_point deadline) const;
    // Makes the selection source (null to clear) and waits for the compositor to take it.
    void select(zwlr_data_control_source_v1* source);

    std::unique_ptr<WaylandConnection> connection_;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;

    mutable std::mutex lock_;
    // Offers announced, with the types they told so far, until one becomes the selection.
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> announced_;
    zwlr_data_control_offer_v1* selection_ = nullptr;
    std::vector<std::string> selectionTypes_;
    // The program's source while it owns the clipboard, and what it serves.
    zwlr_data_control_source_v1* source_ = nullptr;
    std::shared_ptr<const Served> served_;
    // While the program's own change is on its way, whose selection events are no other
    // client's.
    bool ownChangeInFlight_ = false;
    bool deviceGone_ = false;
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::wayland
