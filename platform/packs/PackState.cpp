/*
 * Looks the pair up in the catalogue and then on disk: no entry leaves the default state, and a
 * located folder decides between installed and supported.
 */
#include "platform/packs/PackState.h"

namespace tervala::packs {

PackState PackState::of(const PackCatalogue& catalogue, const PackLocations& locations,
                        const std::string& source, const std::string& target) {
    const PackEntry* entry = catalogue.find(source, target);
    if (!entry) {
        return {};
    }
    auto place = locations.locate(*entry);
    const LanguageStatus status = place ? LanguageStatus::installed : LanguageStatus::supported;
    return {status, *entry, std::move(place)};
}

}  // namespace tervala::packs
