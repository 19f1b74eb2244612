#pragma once

#include <curl/curl.h>

namespace tervala::packs {

// libcurl, loaded at the first transfer: linked in, it and the TLS, Kerberos and LDAP libraries
// it needs would be resident in the idle desktop program, which downloads only on request.
class CurlLibrary {
public:
    // The loaded and initialised library, or nullptr when it is not installed.
    static const CurlLibrary* get();

    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;

private:
    CurlLibrary() = default;
    static const CurlLibrary* load();
};

}  // namespace tervala::packs
