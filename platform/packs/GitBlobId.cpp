/*
 * Computes git's id for a file by feeding the header and then the content into one SHA-1, and
 * recognises such an id in text.
 */
#include "platform/packs/GitBlobId.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/packs/Digest.h"

namespace tervala::packs {

std::string GitBlobId::ofFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return {};
    }
    Digest sha1(Digest::Algorithm::sha1);
    const std::string header = "blob " + std::to_string(size);
    // The extra one takes in the zero byte after the size: a 12-byte file starts with "blob 12"
    // and a zero, 8 bytes.
    sha1.update(std::string_view(header.c_str(), header.size() + 1));
    return sha1.updateFromFile(path) ? sha1.hexDigest() : std::string();
}

bool GitBlobId::isId(std::string_view text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace tervala::packs
