#include "platform/packs/Digest.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

#include "platform/packs/CryptoLibrary.h"

namespace tervala::packs {

namespace {

const CryptoLibrary& crypto() {
    const CryptoLibrary* library = CryptoLibrary::get();
    if (!library) {
        throw std::runtime_error("digests are not available: libcrypto is not installed");
    }
    return *library;
}

}  // namespace

struct Digest::Context {
    Context(const CryptoLibrary& library, Algorithm algorithm)
        : crypto(library),
          algorithm(algorithm == Algorithm::sha1 ? library.sha1() : library.sha256()),
          digest(library.mdContextNew(), library.mdContextFree) {}

    const CryptoLibrary& crypto;
    const EVP_MD* algorithm;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest;

    void start() {
        if (!digest || crypto.digestInit(digest.get(), algorithm, nullptr) != 1) {
            throw std::runtime_error("the digest is not available");
        }
    }
};

Digest::Digest(Algorithm algorithm) : context_(std::make_unique<Context>(crypto(), algorithm)) {
    context_->start();
}
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;
Digest::~Digest() = default;

void Digest::update(std::string_view bytes) {
    context_->crypto.digestUpdate(context_->digest.get(), bytes.data(), bytes.size());
}

std::string Digest::hexDigest() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    context_->crypto.digestFinal(context_->digest.get(), digest.data(), &length);
    context_->start();
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4U];
        hex += digits[digest[i] & 0xFU];
    }
    return hex;
}

bool Digest::updateFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 1 << 16> buffer{};
    while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
        update({buffer.data(), static_cast<std::size_t>(file.gcount())});
    }
    return file.is_open() && !file.bad();
}

}  // namespace tervala::packs
