#include "platform/packs/CryptoLibrary.h"

#include "platform/packs/SharedLibrary.h"

namespace tervala::packs {

const CryptoLibrary* CryptoLibrary::get() {
    static const CryptoLibrary* const library = load();
    return library;
}

const CryptoLibrary* CryptoLibrary::load() {
    const SharedLibrary shared("libcrypto.so.3");
    static CryptoLibrary library;
    if (!shared.opened() || !shared.bind("EVP_MD_CTX_new", library.mdContextNew) ||
        !shared.bind("EVP_MD_CTX_free", library.mdContextFree) ||
        !shared.bind("EVP_sha256", library.sha256) || !shared.bind("EVP_sha1", library.sha1) ||
        !shared.bind("EVP_DigestInit_ex", library.digestInit) ||
        !shared.bind("EVP_DigestUpdate", library.digestUpdate) ||
        !shared.bind("EVP_DigestFinal_ex", library.digestFinal)) {
        return nullptr;
    }
    return &library;
}

}  // namespace tervala::packs
