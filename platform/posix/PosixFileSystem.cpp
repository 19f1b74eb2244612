#include "platform/posix/PosixFileSystem.h"

#include "platform/posix/UserAccount.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace tervala {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The program never changes its environment, and getenv races only with setenv.
std::string currentHome() {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    if (home && home[0] == '/') {
        return withoutTrailingSlash(home);
    }
    if (auto account = UserAccount::current(); account && !account->homeDirectory.empty()) {
        return withoutTrailingSlash(account->homeDirectory);
    }
    return "/";
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string homeDirectory, std::string applicationSupportDirectory)
    : home_(std::move(homeDirectory)),
      applicationSupport_(std::move(applicationSupportDirectory)) {}

PosixFileSystem PosixFileSystem::forCurrentUser() {
    std::string home = currentHome();
    const char* dataHome = std::getenv("XDG_DATA_HOME");  // NOLINT(concurrency-mt-unsafe): as HOME
    std::string support = applicationSupportFor(home, dataHome);
    return PosixFileSystem(std::move(home), std::move(support));
}

std::string PosixFileSystem::applicationSupportFor(const std::string& home,
                                                   [[maybe_unused]] const char* xdgDataHome) {
#ifdef __APPLE__
    return home + "/Library/Application Support";
#else
    // The XDG rules ignore a relative value.
    if (xdgDataHome && xdgDataHome[0] == '/') {
        return withoutTrailingSlash(xdgDataHome);
    }
    return home + "/.local/share";
#endif
}

bool PosixFileSystem::isExecutableFile(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool PosixFileSystem::createDirectories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

bool PosixFileSystem::removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::optional<std::string> PosixFileSystem::readFile(const std::string& path,
                                                     std::size_t limit) const {
    // A stream takes a folder (or a failing disk) for an empty file; read(2) reports the error.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[64 * 1024];
    bool failed = false;
    while (bytes.size() < limit) {
        const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    return failed ? std::nullopt : std::optional(std::move(bytes));
}

}  // namespace tervala
