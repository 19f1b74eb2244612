#pragma once

#include <optional>
#include <string>

namespace tervala::packs {

// An advisory lock on a file beside a folder, held while one process changes the folder, so
// that two downloads of the same pack (the settings window's and the command's) never write
// into the same files. The system drops it when its holder ends, however it ends.
class FolderLock {
public:
    // The lock, or absent while someone else holds it. Throws std::system_error when the lock
    // file cannot be made.
    static std::optional<FolderLock> tryLock(const std::string& path);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}

    int fd_;
};

}  // namespace tervala::packs
