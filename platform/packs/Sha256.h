#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tervala::packs {

// A SHA-256 digest computed piece by piece, as a download arrives.
class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::string_view bytes);
    // Adds a whole file's bytes; false when it cannot be read.
    bool updateFromFile(const std::string& path);
    // The digest of everything so far as 64 lowercase hex digits; the digest starts over.
    std::string hexDigest();

    // The digest of a whole file; empty when it cannot be read.
    static std::string ofFile(const std::string& path);
    // Whether text is a digest as hexDigest writes it.
    static bool isHexDigest(std::string_view text);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tervala::packs
