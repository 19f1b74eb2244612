#pragma once

#include "platform/FileSystem.h"

namespace tervala::posix {

// The real file system.
class PosixFileSystem final : public FileSystem {
public:
    PosixFileSystem(std::string homeDirectory, std::string applicationSupportDirectory);

    // The current user's folders: $HOME (else the user database), and Application Support
    // on macOS or $XDG_DATA_HOME (else ~/.local/share) elsewhere.
    static PosixFileSystem forCurrentUser();

    std::string homeDirectory() const override { return home_; }
    std::string applicationSupportDirectory() const override { return applicationSupport_; }
    bool isExecutableFile(const std::string& path) const override;
    bool createDirectories(const std::string& path) override;
    bool removeFile(const std::string& path) override;
    std::optional<std::string> readFile(const std::string& path, std::size_t limit) const override;

private:
    std::string home_;
    std::string applicationSupport_;
};

}  // namespace tervala::posix
