#pragma once

#include <string>

namespace tervala {

// The request for a translation session of one language pair, as the settings view watches it:
// each time it appears or is invalidated, the view hands over a session for the pair once more.
struct TranslationConfiguration {
    std::string source;
    std::string target;
    int version = 0;

    void invalidate() { ++version; }

    bool operator==(const TranslationConfiguration&) const = default;
};

}  // namespace tervala
