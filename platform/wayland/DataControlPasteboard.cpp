#include "platform/wayland/DataControlPasteboard.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "platform/wayland/BoundedPipe.h"
#include "platform/wayland/ClipboardTypes.h"

namespace tervala::wayland {

namespace {

// What KDE's clipboard manager looks for besides the shared markers.
constexpr const char* managerHint = "x-kde-passwordManagerHint";
// An owner that keeps writing past this is not saved.
constexpr std::chrono::seconds readDeadline{3};
// How long the compositor may take to hand the selection over.
constexpr std::chrono::milliseconds handOverDeadline{500};

DataControlPasteboard& self(void* data) {
    return *static_cast<DataControlPasteboard*>(data);
}

void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    self(data).offerHasType(offer, type);
}

constexpr zwlr_data_control_offer_v1_listener offerListener{.offer = offerType};

void dataOffer(void* data, zwlr_data_control_device_v1* /*device*/,
               zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, data);
    self(data).offered(offer);
}

void selection(void* data, zwlr_data_control_device_v1* /*device*/,
               zwlr_data_control_offer_v1* offer) {
    self(data).selected(offer);
}

void finished(void* data, zwlr_data_control_device_v1* /*device*/) {
    self(data).finished();
}

void primarySelection(void* /*data*/, zwlr_data_control_device_v1* /*device*/,
                      zwlr_data_control_offer_v1* offer) {
    if (offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

constexpr zwlr_data_control_device_v1_listener deviceListener{
    .data_offer = dataOffer,
    .selection = selection,
    .finished = finished,
    .primary_selection = primarySelection};

void send(void* data, zwlr_data_control_source_v1* source, const char* type, int fd) {
    self(data).sendRequested(source, type, fd);
}

void sourceCancelled(void* data, zwlr_data_control_source_v1* source) {
    self(data).cancelled(source);
}

constexpr zwlr_data_control_source_v1_listener sourceListener{.send = send,
                                                              .cancelled = sourceCancelled};

}  // namespace

std::unique_ptr<DataControlPasteboard> DataControlPasteboard::open(
    std::unique_ptr<WaylandConnection> connection) {
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<DataControlPasteboard> pasteboard(
        new DataControlPasteboard(std::move(connection)));
    WaylandConnection& wayland = *pasteboard->connection_;
    // Version 1: the primary selection is no business of the program's.
    pasteboard->manager_ = static_cast<zwlr_data_control_manager_v1*>(
        wayland.bind(zwlr_data_control_manager_v1_interface, 1));
    pasteboard->seat_ = static_cast<wl_seat*>(wayland.bind(wl_seat_interface, 1));
    if (pasteboard->manager_ == nullptr || pasteboard->seat_ == nullptr) {
        return nullptr;
    }
    pasteboard->device_ =
        zwlr_data_control_manager_v1_get_data_device(pasteboard->manager_, pasteboard->seat_);
    zwlr_data_control_device_v1_add_listener(pasteboard->device_, &deviceListener,
                                             pasteboard.get());
    // The present selection arrives with the first answers.
    if (!wayland.roundtrip()) {
        return nullptr;
    }
    wayland.startDispatching();
    return pasteboard;
}

DataControlPasteboard::~DataControlPasteboard() {
    // No event may come in while the objects go.
    connection_->stopDispatching();
    for (const auto& [offer, types] : announced_) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
    if (selection_ != nullptr) {
        zwlr_data_control_offer_v1_destroy(selection_);
    }
    if (source_ != nullptr) {
        zwlr_data_control_source_v1_destroy(source_);
    }
    if (device_ != nullptr) {
        zwlr_data_control_device_v1_destroy(device_);
    }
    if (manager_ != nullptr) {
        zwlr_data_control_manager_v1_destroy(manager_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
}

std::optional<std::size_t> DataControlPasteboard::itemCount() const {
    std::lock_guard lock(lock_);
    if (deviceGone_ || connection_->broken()) {
        return std::nullopt;
    }
    return served_ || !selectionTypes_.empty() ? 1 : 0;
}

std::vector<std::string> DataControlPasteboard::types(std::size_t item) const {
    std::lock_guard lock(lock_);
    std::vector<std::string> found;
    if (item != 0) {
        return found;
    }
    if (served_) {
        for (const PasteboardEntry& entry : *served_) {
            found.push_back(entry.type);
        }
        return found;
    }
    return ClipboardTypes::itemTypes(selectionTypes_);
}

std::optional<Data> DataControlPasteboard::data(std::size_t item, const std::string& type) const {
    if (item != 0) {
        return std::nullopt;
    }
    return receive(type, std::chrono::steady_clock::now() + readDeadline);
}

std::optional<std::vector<PasteboardItem>> DataControlPasteboard::readContents(
    std::chrono::milliseconds limit) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::min<std::chrono::milliseconds>(limit, readDeadline);
    return ClipboardTypes::readItem(
        types(0), [&](const std::string& type) { return receive(type, deadline); });
}

std::vector<PasteboardEntry> DataControlPasteboard::transientMarkers() const {
    std::vector<PasteboardEntry> markers = Pasteboard::transientMarkers();
    markers.push_back({managerHint, dataOf("secret")});
    return markers;
}

std::optional<Data> DataControlPasteboard::receive(
    const std::string& type, std::chrono::steady_clock::time_point deadline) const {
    int readEnd = -1;
    {
        std::lock_guard lock(lock_);
        if (served_) {
            const PasteboardEntry* entry = ClipboardTypes::servedFor(*served_, type);
            return entry != nullptr ? std::optional(entry->data) : std::nullopt;
        }
        const std::optional<std::string> wanted = ClipboardTypes::offeredFor(type, selectionTypes_);
        if (selection_ == nullptr || !wanted) {
            return std::nullopt;
        }
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        // The request carries a copy of the write end; the owner's end of the pipe is its own.
        zwlr_data_control_offer_v1_receive(selection_, wanted->c_str(), ends[1]);
        close(ends[1]);
        readEnd = ends[0];
    }
    connection_->flush();
    std::optional<Data> bytes = BoundedPipe::readAll(readEnd, deadline);
    close(readEnd);
    return bytes;
}

// The compositor answers a request in order, so its selection events for this change come
// before the answer to the sync that follows; until then a selection is the program's own.
void DataControlPasteboard::select(zwlr_data_control_source_v1* source) {
    {
        std::lock_guard lock(lock_);
        ownChangeInFlight_ = true;
    }
    zwlr_data_control_device_v1_set_selection(device_, source);
    connection_->sync(handOverDeadline);
    std::lock_guard lock(lock_);
    ownChangeInFlight_ = false;
}

std::int64_t DataControlPasteboard::clearContents() {
    {
        std::lock_guard lock(lock_);
        served_.reset();
        if (source_ != nullptr) {
            zwlr_data_control_source_v1_destroy(source_);
            source_ = nullptr;
        }
    }
    select(nullptr);
    std::lock_guard lock(lock_);
    return ++changeCount_;
}

// The compositor holds one item: the representations of every item given are offered together.
bool DataControlPasteboard::writeObjects(std::vector<PasteboardItem> items) {
    auto served = std::make_shared<Served>();
    for (PasteboardItem& item : items) {
        for (PasteboardEntry& entry : item) {
            served->push_back(std::move(entry));
        }
    }
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager_);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, this);
    for (const std::string& type : ClipboardTypes::offered(*served)) {
        zwlr_data_control_source_v1_offer(source, type.c_str());
    }
    {
        std::lock_guard lock(lock_);
        if (source_ != nullptr) {
            zwlr_data_control_source_v1_destroy(source_);
        }
        source_ = source;
        served_ = std::move(served);
        ++changeCount_;
    }
    select(source);
    std::lock_guard lock(lock_);
    return source_ == source && !connection_->broken();
}

std::int64_t DataControlPasteboard::changeCount() const {
    std::lock_guard lock(lock_);
    return changeCount_;
}

std::optional<std::string> DataControlPasteboard::string(const std::string& type) const {
    const std::optional<Data> bytes = data(0, type);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

void DataControlPasteboard::offered(zwlr_data_control_offer_v1* offer) {
    std::lock_guard lock(lock_);
    announced_[offer];
}

void DataControlPasteboard::offerHasType(zwlr_data_control_offer_v1* offer, const char* type) {
    std::lock_guard lock(lock_);
    const auto found = announced_.find(offer);
    if (found != announced_.end()) {
        found->second.emplace_back(type);
    } else if (offer == selection_) {
        selectionTypes_.emplace_back(type);
    }
}

void DataControlPasteboard::selected(zwlr_data_control_offer_v1* offer) {
    std::lock_guard lock(lock_);
    if (selection_ != nullptr) {
        zwlr_data_control_offer_v1_destroy(selection_);
    }
    // An offer announced but never selected is gone once another is.
    for (auto& [announced, types] : announced_) {
        if (announced != offer) {
            zwlr_data_control_offer_v1_destroy(announced);
        }
    }
    const auto found = announced_.find(offer);
    selectionTypes_ =
        found != announced_.end() ? std::move(found->second) : std::vector<std::string>();
    announced_.clear();
    selection_ = offer;
    if (ownChangeInFlight_) {
        return;
    }
    ++changeCount_;
    served_.reset();
}

void DataControlPasteboard::sendRequested(zwlr_data_control_source_v1* source, const char* type,
                                          int fd) {
    std::shared_ptr<const Served> served;
    {
        std::lock_guard lock(lock_);
        if (source == source_) {
            served = served_;
        }
    }
    if (served) {
        if (const PasteboardEntry* entry = ClipboardTypes::servedFor(*served, type)) {
            BoundedPipe::writeAll(fd, entry->data);
        }
    }
    close(fd);
}

void DataControlPasteboard::cancelled(zwlr_data_control_source_v1* source) {
    std::lock_guard lock(lock_);
    zwlr_data_control_source_v1_destroy(source);
    if (source == source_) {
        source_ = nullptr;
        served_.reset();
    }
}

void DataControlPasteboard::finished() {
    std::lock_guard lock(lock_);
    deviceGone_ = true;
}

}  // namespace tervala::wayland
