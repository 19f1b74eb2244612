/*
 * Loads libcurl once and hands out a shared table of its functions, or null if any step fails.
 */
#include "platform/packs/download/CurlLibrary.h"

#include "platform/packs/SharedLibrary.h"

namespace tervala::packs {

const CurlLibrary* CurlLibrary::get() {
    // The initialiser runs once even when threads race, and a null result is kept, so a failed
    // load is not retried.
    static const CurlLibrary* const library = load();
    return library;
}

const CurlLibrary* CurlLibrary::load() {
    // SharedLibrary has no destructor that closes the handle, so the bound pointers outlive this
    // local.
    const SharedLibrary shared("libcurl.so.4");
    CURLcode (*globalInit)(long) = nullptr;
    static CurlLibrary library;
    if (!shared.opened() || !shared.bind("curl_global_init", globalInit) ||
        !shared.bind("curl_easy_init", library.easyInit) ||
        !shared.bind("curl_easy_cleanup", library.easyCleanup) ||
        !shared.bind("curl_easy_setopt", library.easySetopt) ||
        !shared.bind("curl_easy_perform", library.easyPerform) ||
        !shared.bind("curl_easy_getinfo", library.easyGetinfo) ||
        !shared.bind("curl_easy_strerror", library.easyStrerror) ||
        globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return nullptr;
    }
    return &library;
}

}  // namespace tervala::packs
