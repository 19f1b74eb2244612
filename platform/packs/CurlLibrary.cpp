#include "platform/packs/CurlLibrary.h"

#include <dlfcn.h>

namespace tervala {

namespace {

// A function of the library by name; false when it lacks it.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    // dlsym hands out functions as object pointers; POSIX guarantees the conversion.
    // NOLINTNEXTLINE(bugprone-casting-through-void)
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace

const CurlLibrary* CurlLibrary::get() {
    static const CurlLibrary* const library = load();
    return library;
}

const CurlLibrary* CurlLibrary::load() {
    // Kept for the life of the program, as libcurl's global state asks.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    CURLcode (*globalInit)(long) = nullptr;
    static CurlLibrary library;
    if (!bind(handle, "curl_global_init", globalInit) ||
        !bind(handle, "curl_easy_init", library.easyInit) ||
        !bind(handle, "curl_easy_cleanup", library.easyCleanup) ||
        !bind(handle, "curl_easy_setopt", library.easySetopt) ||
        !bind(handle, "curl_easy_perform", library.easyPerform) ||
        !bind(handle, "curl_easy_getinfo", library.easyGetinfo) ||
        !bind(handle, "curl_easy_strerror", library.easyStrerror) ||
        globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return nullptr;
    }
    return &library;
}

}  // namespace tervala
