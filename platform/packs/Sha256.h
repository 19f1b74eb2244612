#pragma once

#include <string>
#include <string_view>

#include "platform/packs/Digest.h"

namespace tervala::packs {

// A SHA-256 digest computed piece by piece, as a download arrives.
class Sha256 : public Digest {
public:
    Sha256() : Digest(Algorithm::sha256) {}

    // The digest of a whole file; empty when it cannot be read.
    static std::string ofFile(const std::string& path);
    // Whether text is a digest as hexDigest writes it.
    static bool isHexDigest(std::string_view text);
};

}  // namespace tervala::packs
