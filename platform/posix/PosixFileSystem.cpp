#include "platform/posix/PosixFileSystem.h"

#include "platform/linux/UserFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

namespace tervala::posix {

PosixFileSystem::PosixFileSystem(std::string homeDirectory, std::string applicationSupportDirectory)
    : home_(std::move(homeDirectory)),
      applicationSupport_(std::move(applicationSupportDirectory)) {}

PosixFileSystem PosixFileSystem::forCurrentUser() {
    std::string home = linuxdesktop::UserFolders::home();
#ifdef __APPLE__
    std::string support = home + "/Library/Application Support";
#else
    std::string support = linuxdesktop::UserFolders::xdg("XDG_DATA_HOME", home + "/.local/share");
#endif
    return PosixFileSystem(std::move(home), std::move(support));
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
    // Only a regular file is read: a link is not followed, and a FIFO or a device, which could
    // block or never end, is looked at but not opened.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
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

}  // namespace tervala::posix
