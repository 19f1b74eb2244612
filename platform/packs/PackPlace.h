#pragma once

#include <string>

namespace tervala::packs {

// A folder that holds a usable pack, and how it came to be there.
struct PackPlace {
    enum class Origin {
        chosenFolder,  // the model folder the user chose
        installed,     // downloaded by the program into the user's data folder
        system,        // put into a system data folder, by a distribution say
        hubCache,      // a snapshot in the Hugging Face hub's cache
    };

    std::string folder;
    Origin origin = Origin::installed;

    bool operator==(const PackPlace&) const = default;
};

}  // namespace tervala::packs
