#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Pasteboard.h"

namespace tervala::wayland {

// How the platform's types meet the MIME types of a Wayland clipboard, for every clipboard that
// carries them (data control, the desktop portal): the platform's plain text is UTF-8 text,
// offered and read under the names toolkits give it; every other type is its own MIME type.
class ClipboardTypes {
public:
    static bool isText(std::string_view type);
    // The item's types for an owner's MIME types: the plain text first where it offers text.
    static std::vector<std::string> itemTypes(const std::vector<std::string>& offered);
    // The owner's MIME type to read for an item type; absent when the owner has none.
    static std::optional<std::string> offeredFor(std::string_view type,
                                                 const std::vector<std::string>& offered);
    // The MIME types the program offers for what it serves.
    static std::vector<std::string> offered(const std::vector<PasteboardEntry>& served);
    // The entry that serves a MIME type asked for: its own, or the plain text for a name of
    // text; null when none does.
    static const PasteboardEntry* servedFor(const std::vector<PasteboardEntry>& served,
                                            std::string_view type);
    // The one item of a Wayland clipboard, every type read by receive: absent as a whole when
    // one type gives nothing.
    static std::optional<std::vector<PasteboardItem>> readItem(
        std::vector<std::string> types,
        const std::function<std::optional<Data>(const std::string& type)>& receive);
};

}  // namespace tervala::wayland
