/*
 * Hashes a whole file in one call and recognises a digest's text form, 64 lowercase hex digits, so
 * uppercase ones are refused.
 */
#include "platform/packs/Sha256.h"

#include <algorithm>

namespace tervala::packs {

std::string Sha256::ofFile(const std::string& path) {
    Sha256 sha;
    return sha.updateFromFile(path) ? sha.hexDigest() : std::string();
}

bool Sha256::isHexDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace tervala::packs
