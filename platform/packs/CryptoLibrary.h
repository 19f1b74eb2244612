#pragma once

#include <openssl/evp.h>

namespace tervala::packs {

// OpenSSL's digests, loaded at the first digest: a pack is checked only once it is downloaded or
// opened, and linked in, libcrypto would be resident in the idle desktop program.
class CryptoLibrary {
public:
    // The loaded library, or nullptr when it is not installed.
    static const CryptoLibrary* get();

    EVP_MD_CTX* (*mdContextNew)() = nullptr;
    void (*mdContextFree)(EVP_MD_CTX*) = nullptr;
    const EVP_MD* (*sha256)() = nullptr;
    const EVP_MD* (*sha1)() = nullptr;
    int (*digestInit)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
    int (*digestUpdate)(EVP_MD_CTX*, const void*, size_t) = nullptr;
    int (*digestFinal)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;

private:
    CryptoLibrary() = default;
    static const CryptoLibrary* load();
};

}  // namespace tervala::packs
