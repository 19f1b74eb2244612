#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tervala::packs {

// A digest of OpenSSL's computed piece by piece, as a download arrives.
class Digest {
public:
    enum class Algorithm { sha256, sha1 };

    explicit Digest(Algorithm algorithm);
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    ~Digest();

    void update(std::string_view bytes);
    // Adds a whole file's bytes; false when it cannot be read.
    bool updateFromFile(const std::string& path);
    // The digest of everything so far as lowercase hex digits; the digest starts over.
    std::string hexDigest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tervala::packs
