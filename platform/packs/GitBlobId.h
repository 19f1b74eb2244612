#pragma once

#include <string>
#include <string_view>

namespace tervala::packs {

// The id git gives a file's bytes: SHA-1 over "blob <size>\0" and the bytes. The hub sends it as
// the ETag of a file outside large-file storage, so the small files of a pack are checked too.
struct GitBlobId {
    // The id of a whole file; empty when it cannot be read.
    static std::string ofFile(const std::string& path);
    // Whether text is an id as ofFile writes it: 40 lowercase hex digits.
    static bool isId(std::string_view text);
};

}  // namespace tervala::packs
