#include "platform/Pasteboard.h"

namespace tervala {

std::optional<std::vector<PasteboardItem>> Pasteboard::readContents(
    std::chrono::milliseconds /*limit*/) const {
    std::vector<PasteboardItem> items(itemCount().value_or(0));
    for (std::size_t index = 0; index < items.size(); ++index) {
        for (std::string& type : types(index)) {
            if (std::optional<Data> bytes = data(index, type)) {
                items[index].push_back({std::move(type), std::move(*bytes)});
            }
        }
    }
    return items;
}

std::vector<PasteboardEntry> Pasteboard::transientMarkers() const {
    std::vector<PasteboardEntry> markers;
    markers.reserve(sharedTransientTypes.size());
    for (const char* type : sharedTransientTypes) {
        markers.push_back({type, {}});
    }
    return markers;
}

}  // namespace tervala
