/*
 * Serves the Pasteboard interface from two halves: a reader that fetches another client's contents
 * and an owner that holds the program's own. Whether the owner holds the clipboard decides which
 * half a read goes to, and a pending clear overrides both and makes reads come out empty. Reads of
 * the whole contents pass through readContents(), while string() asks for single targets under a
 * shorter limit. A clear is only noted and left to a zero timer, which a following write disarms
 * by resetting the flag.
 */
#include "platform/x11clipboard/X11Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <array>

namespace tervala::x11clipboard {

namespace {

// What X11 adds to every owner's targets; none of them is the user's data.
const std::vector<std::string> metaTargets = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"};
// The platform's plain text goes as these, in the order readers ask for them.
constexpr std::array<const char*, 3> textTargets = {"UTF8_STRING", "text/plain;charset=utf-8",
                                                    "text/plain"};
constexpr const char* managerHint = "x-kde-passwordManagerHint";
// How long reading another client's text, or all its contents, may take.
constexpr std::chrono::milliseconds textLimit{500};
constexpr std::chrono::milliseconds wholeLimit{1000};

bool has(const std::vector<PasteboardEntry>& entries, const std::string& type) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const PasteboardEntry& entry) { return entry.type == type; });
}

}  // namespace

X11Pasteboard::X11Pasteboard() {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &watch_,
                     [this](QClipboard::Mode mode) {
                         // While the owner holds the clipboard, a notice is for the program's own
                         // claim or for a loss that onLost counts. One takeover may move the count
                         // twice, so compare counts for equality and read nothing into the size of
                         // a step.
                         if (mode == QClipboard::Clipboard && owner_.held() == nullptr) {
                             ++changeCount_;
                         }
                     });
    owner_.onLost = [this] { ++changeCount_; };
}

std::vector<PasteboardEntry> X11Pasteboard::current() const {
    std::optional<std::vector<PasteboardItem>> items = readContents(wholeLimit);
    return items && !items->empty() ? std::move(items->front()) : std::vector<PasteboardEntry>{};
}

std::optional<std::size_t> X11Pasteboard::itemCount() const {
    const std::optional<std::vector<PasteboardItem>> items = readContents(wholeLimit);
    // A failed read gives nullopt, an empty clipboard gives 0.
    if (!items) {
        return std::nullopt;
    }
    return items->size();
}

std::vector<std::string> X11Pasteboard::types(std::size_t item) const {
    std::vector<std::string> found;
    if (item == 0) {
        // Each call to current() reads the whole contents again: types() followed by data() for
        // two of them makes three reads of another client, where readContents() gets everything in
        // one.
        for (const PasteboardEntry& entry : current()) {
            found.push_back(entry.type);
        }
    }
    return found;
}

std::optional<Data> X11Pasteboard::data(std::size_t item, const std::string& type) const {
    if (item != 0) {
        return std::nullopt;
    }
    for (PasteboardEntry& entry : current()) {
        if (entry.type == type) {
            return std::move(entry.data);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<PasteboardItem>> X11Pasteboard::readContents(
    std::chrono::milliseconds limit) const {
    std::vector<PasteboardItem> items;
    // Its own contents are at hand; asked over the server, they would wait for this loop.
    if (const std::vector<PasteboardEntry>* held = owner_.held(); clearPending_ || held) {
        if (!clearPending_ && !held->empty()) {
            items.push_back(*held);
        }
        return items;
    }
    std::optional<std::vector<PasteboardEntry>> entries =
        reader_.readAll(X11SelectionReader::Clock::now() + limit, metaTargets);
    if (!entries) {
        return std::nullopt;
    }
    if (!entries->empty()) {
        items.push_back(std::move(*entries));
    }
    return items;
}

std::vector<PasteboardEntry> X11Pasteboard::transientMarkers() const {
    std::vector<PasteboardEntry> markers = Pasteboard::transientMarkers();
    markers.push_back({managerHint, dataOf("secret")});
    return markers;
}

std::int64_t X11Pasteboard::clearContents() {
    // A second clear while one is pending moves the count but needs no further timer.
    if (!clearPending_) {
        clearPending_ = true;
        QTimer::singleShot(0, &watch_, [this] {
            // A clear and then a write take a count of 7 to 8 and then 9, and the timer finds the
            // flag reset and releases nothing.
            if (clearPending_) {
                clearPending_ = false;
                owner_.release();
            }
        });
    }
    return ++changeCount_;
}

// X11 holds one item: the representations of every item given are offered together.
bool X11Pasteboard::writeObjects(std::vector<PasteboardItem> items) {
    clearPending_ = false;
    std::vector<PasteboardEntry> entries;
    for (PasteboardItem& item : items) {
        for (PasteboardEntry& entry : item) {
            if (entry.type != plainTextType) {
                entries.push_back(std::move(entry));
                continue;
            }
            for (const char* target : textTargets) {
                // The text is copied under each of the three names, and a name already there is
                // kept: of two items with the texts "a" and "b", the text targets give "a".
                if (!has(entries, target)) {
                    entries.push_back({target, entry.data});
                }
            }
        }
    }
    // The count moves before the claim is made, and so also when the server refuses it.
    ++changeCount_;
    return owner_.own(std::move(entries));
}

std::optional<std::string> X11Pasteboard::string(const std::string& type) const {
    const std::vector<PasteboardEntry>* held = owner_.held();
    const std::vector<std::string> wanted =
        type == plainTextType ? std::vector<std::string>(textTargets.begin(), textTargets.end())
                              : std::vector<std::string>{type};
    if (clearPending_) {
        return std::nullopt;
    }
    // One deadline covers all the targets: if the first takes 200 ms to be turned down, 300 ms are
    // left for the other two.
    const X11SelectionReader::Clock::time_point deadline =
        X11SelectionReader::Clock::now() + textLimit;
    for (const std::string& target : wanted) {
        std::optional<Data> bytes;
        if (held != nullptr) {
            const auto found =
                std::find_if(held->begin(), held->end(),
                             [&](const PasteboardEntry& e) { return e.type == target; });
            if (found != held->end()) {
                bytes = found->data;
            }
        } else {
            bytes = reader_.read(target, deadline);
        }
        if (bytes) {
            return std::string(bytes->begin(), bytes->end());
        }
    }
    return std::nullopt;
}

}  // namespace tervala::x11clipboard
