#include "platform/wayland/ClipboardTypes.h"

#include <algorithm>
#include <array>

namespace tervala::wayland {

namespace {

// The names toolkits give UTF-8 text, the first the one read.
constexpr std::array<std::string_view, 5> textTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                       "text/plain", "STRING", "TEXT"};

bool contains(const std::vector<std::string>& types, std::string_view type) {
    return std::ranges::find(types, type) != types.end();
}

}  // namespace

bool ClipboardTypes::isText(std::string_view type) {
    return std::ranges::find(textTypes, type) != textTypes.end();
}

std::vector<std::string> ClipboardTypes::itemTypes(const std::vector<std::string>& offered) {
    std::vector<std::string> types;
    if (std::ranges::any_of(offered, isText)) {
        types.emplace_back(Pasteboard::plainTextType);
    }
    types.insert(types.end(), offered.begin(), offered.end());
    return types;
}

std::optional<std::string> ClipboardTypes::offeredFor(std::string_view type,
                                                      const std::vector<std::string>& offered) {
    if (type != Pasteboard::plainTextType) {
        return contains(offered, type) ? std::optional<std::string>(type) : std::nullopt;
    }
    const auto text = std::ranges::find_if(
        textTypes, [&offered](std::string_view name) { return contains(offered, name); });
    return text != textTypes.end() ? std::optional<std::string>(*text) : std::nullopt;
}

std::vector<std::string> ClipboardTypes::offered(const std::vector<PasteboardEntry>& served) {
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

const PasteboardEntry* ClipboardTypes::servedFor(const std::vector<PasteboardEntry>& served,
                                                 std::string_view type) {
    const auto own = std::ranges::find(served, type, &PasteboardEntry::type);
    if (own != served.end()) {
        return &*own;
    }
    const auto text = std::ranges::find(served, std::string_view(Pasteboard::plainTextType),
                                        &PasteboardEntry::type);
    return isText(type) && text != served.end() ? &*text : nullptr;
}

std::optional<std::vector<PasteboardItem>> ClipboardTypes::readItem(
    std::vector<std::string> types,
    const std::function<std::optional<Data>(const std::string& type)>& receive) {
    std::vector<PasteboardItem> items;
    PasteboardItem item;
    for (std::string& type : types) {
        std::optional<Data> bytes = receive(type);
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

}  // namespace tervala::wayland
