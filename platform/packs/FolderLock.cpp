/*
 * Takes an exclusive flock on a file it creates if needed, and lets the open descriptor stand for
 * the lock: the object that owns the descriptor holds the lock, and closing it lets go.
 */
#include "platform/packs/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tervala::packs {

std::optional<FolderLock> FolderLock::tryLock(const std::string& path) {
    // Never through a link: the lock file is the program's own.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        // Building the message may change errno, so it is copied first.
        const int error = errno;
        throw std::system_error(error, std::generic_category(),
                                "cannot create " + path +
                                    (error == ELOOP ? " (a link is in its place; remove it)" : ""));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) {
    // The moved-from object must forget the descriptor, or its destructor would close it and drop
    // the lock.
    other.fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace tervala::packs
