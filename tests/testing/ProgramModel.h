#pragma once

#include <filesystem>
#include <optional>

#include "platform/packs/PackCatalogue.h"
#include "platform/packs/PackLocations.h"

namespace tervala::testing {

// The Korean→English model the program itself would load on this machine, if any: the same
// places in the same order, the same pinned revision of the hub cache, so that a test or a
// benchmark never measures a model the program would not use.
inline std::optional<std::filesystem::path> programModel() {
    const packs::PackEntry& entry = packs::PackCatalogue::standard().entries().front();
    if (const auto place = packs::PackLocations::fromEnvironment("").locate(entry)) {
        return std::filesystem::path(place->folder);
    }
    return std::nullopt;
}

}  // namespace tervala::testing
