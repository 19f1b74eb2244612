/*
 * Derives a folder name and a total download size from an entry's own fields.
 */
#include "platform/packs/PackEntry.h"

namespace tervala::packs {

std::string PackEntry::folderName() const {
    std::string name = repository;
    if (const auto slash = name.find('/'); slash != std::string::npos) {
        name.replace(slash, 1, "--");
    }
    return name;
}

std::optional<std::uint64_t> PackEntry::knownSize() const {
    std::uint64_t total = 0;
    for (const File& file : files) {
        // One unknown size makes the whole sum unknown, so a partial total is never returned.
        if (!file.size) {
            return std::nullopt;
        }
        total += *file.size;
    }
    return total;
}

}  // namespace tervala::packs
