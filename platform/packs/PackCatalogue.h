#pragma once

#include <string>
#include <vector>

#include "platform/packs/PackEntry.h"

namespace tervala::packs {

// The packs the program offers, one per language pair. Only the pinned revisions are offered,
// so a model update is a deliberate change of the program.
class PackCatalogue {
public:
    explicit PackCatalogue(std::vector<PackEntry> entries);

    // The program's own catalogue.
    static const PackCatalogue& standard();

    // The entry for the pair, or null when no pack is offered for it.
    const PackEntry* find(const std::string& source, const std::string& target) const;
    const std::vector<PackEntry>& entries() const { return entries_; }

private:
    std::vector<PackEntry> entries_;
};

}  // namespace tervala::packs
