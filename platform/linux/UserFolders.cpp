#include "platform/linux/UserFolders.h"

#include <cstdlib>

#include "platform/linux/UserAccount.h"

namespace tervala::linuxdesktop {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The program never changes its environment, and getenv races only with setenv.
std::string absoluteVariable(const char* variable) {
    const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe)
    return value && value[0] == '/' ? withoutTrailingSlash(value) : std::string();
}

}  // namespace

std::string UserFolders::home() {
    if (std::string home = absoluteVariable("HOME"); !home.empty()) {
        return home;
    }
    if (auto account = UserAccount::current(); account && !account->homeDirectory.empty()) {
        return withoutTrailingSlash(account->homeDirectory);
    }
    return "/";
}

std::string UserFolders::xdg(const char* variable, const std::string& fallback) {
    std::string folder = absoluteVariable(variable);
    return folder.empty() ? fallback : folder;
}

}  // namespace tervala::linuxdesktop
