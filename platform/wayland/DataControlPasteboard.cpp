#include "platform/wayland/DataControlPasteboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string_view>

namespace tervala::wayland {

namespace {

// The names toolkits give UTF-8 text, the first the one read.
constexpr std::array<std::string_view, 5> textTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                       "text/plain", "STRING", "TEXT"};
// What KDE's clipboard manager looks for besides the shared markers.
constexpr const char* managerHint = "x-kde-passwordManagerHint";
// How long an owner may stay silent while it writes, and a reader while it reads.
constexpr int silenceMilliseconds = 500;
// An owner that keeps writing past these is not saved, so that it can neither hold the press
// nor fill the memory.
constexpr std::chrono::seconds readDeadline{3};
constexpr std::size_t largestRead = std::size_t{256} * 1024 * 1024;
// How long the compositor may take to hand the selection over.
constexpr std::chrono::milliseconds handOverDeadline{500};

bool isText(std::string_view type) {
    return std::ranges::find(textTypes, type) != textTypes.end();
}

bool contains(const std::vector<std::string>& types, std::string_view type) {
    return std::ranges::find(types, type) != types.end();
}

// Reads a pipe to its end; absent when the writer falls silent, passes the deadline or writes too
// much.
std::optional<Data> readAll(int fd, std::chrono::steady_clock::time_point deadline) {
    Data bytes;
    std::array<std::uint8_t, 65536> chunk{};
    while (std::chrono::steady_clock::now() < deadline && bytes.size() <= largestRead) {
        pollfd wait{.fd = fd, .events = POLLIN};
        const int ready = poll(&wait, 1, silenceMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        const ssize_t count = read(fd, chunk.data(), chunk.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    return std::nullopt;
}

// Writes every byte, giving up when the reader stops taking them.
void writeAll(int fd, const Data& bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        pollfd wait{.fd = fd, .events = POLLOUT};
        if (poll(&wait, 1, silenceMilliseconds) <= 0) {
            return;
        }
    }
}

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

// The entry that serves a MIME type: its own, or the plain text for a name of text.
const PasteboardEntry* servedFor(const std::vector<PasteboardEntry>& served,
                                 std::string_view type) {
    const auto own = std::ranges::find(served, type, &PasteboardEntry::type);
    if (own != served.end()) {
        return &*own;
    }
    const auto text = std::ranges::find(served, std::string_view(Pasteboard::plainTextType),
                                        &PasteboardEntry::type);
    return isText(type) && text != served.end() ? &*text : nullptr;
}

// The MIME types a source offers for the entries.
std::vector<std::string> offeredTypes(const std::vector<PasteboardEntry>& served) {
    std::vector<std::string> types;
    auto add = [&types](std::string_view type) {
        if (!contains(types, type)) {
            types.emplace_back(type);
        }
    };
    for (const PasteboardEntry& entry : served) {
        if (entry.type == Pasteboard::plainTextType) {
            std::ranges::for_each(textTypes, add);
        } else {
            add(entry.type);
        }
    }
    return types;
}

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
    if (std::ranges::any_of(selectionTypes_, isText)) {
        found.emplace_back(plainTextType);
    }
    found.insert(found.end(), selectionTypes_.begin(), selectionTypes_.end());
    return found;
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
    std::vector<PasteboardItem> items;
    PasteboardItem item;
    for (std::string& type : types(0)) {
        std::optional<Data> bytes = receive(type, deadline);
        if (!bytes) {
            return std::nullopt;
        }
        item.push_back({std::move(type), std::move(*bytes)});
    }
    if (!item.empty()) {
        items.push_back(std::move(item));
    }
    return items;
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
            const PasteboardEntry* entry = servedFor(*served_, type);
            return entry != nullptr ? std::optional(entry->data) : std::nullopt;
        }
        std::string wanted = type;
        if (type == plainTextType) {
            const auto text = std::ranges::find_if(textTypes, [this](std::string_view name) {
                return contains(selectionTypes_, name);
            });
            wanted = text != textTypes.end() ? std::string(*text) : std::string();
        }
        if (selection_ == nullptr || !contains(selectionTypes_, wanted)) {
            return std::nullopt;
        }
        std::array<int, 2> ends{};
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        // The request carries a copy of the write end; the owner's end of the pipe is its own.
        zwlr_data_control_offer_v1_receive(selection_, wanted.c_str(), ends[1]);
        close(ends[1]);
        readEnd = ends[0];
    }
    connection_->flush();
    std::optional<Data> bytes = readAll(readEnd, deadline);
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
    for (const std::string& type : offeredTypes(*served)) {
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
        if (const PasteboardEntry* entry = servedFor(*served, type)) {
            writeAll(fd, entry->data);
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
