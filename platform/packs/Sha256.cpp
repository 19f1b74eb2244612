#include "platform/packs/Sha256.h"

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
        throw std::runtime_error("SHA-256 is not available: libcrypto is not installed");
    }
    return *library;
}

}  // namespace

struct Sha256::Context {
    explicit Context(const CryptoLibrary& library)
        : crypto(library), digest(library.mdContextNew(), library.mdContextFree) {}

    const CryptoLibrary& crypto;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest;

    void start() {
        if (!digest || crypto.digestInit(digest.get(), crypto.sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 is not available");
        }
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>(crypto())) {
    context_->start();
}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    context_->crypto.digestUpdate(context_->digest.get(), bytes.data(), bytes.size());
}

std::string Sha256::hexDigest() {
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

bool Sha256::updateFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 1 << 16> buffer{};
    while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
        update({buffer.data(), static_cast<std::size_t>(file.gcount())});
    }
    return file.is_open() && !file.bad();
}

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
