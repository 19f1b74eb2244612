#pragma once

#include <optional>
#include <string>

#include "platform/TranslationService.h"
#include "platform/packs/PackCatalogue.h"
#include "platform/packs/PackLocations.h"

namespace tervala::packs {

// What is known of a language pair's pack, in the translation service's own terms.
struct PackState {
    // installed: place holds it; supported: entry can be downloaded; unsupported: neither.
    LanguageStatus status = LanguageStatus::unsupported;
    std::optional<PackEntry> entry;
    std::optional<PackPlace> place;

    static PackState of(const PackCatalogue& catalogue, const PackLocations& locations,
                        const std::string& source, const std::string& target);
};

}  // namespace tervala::packs
