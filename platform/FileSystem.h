#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tervala {

// The few file operations around the AI tools. Paths are absolute UTF-8 text without a
// trailing "/".
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The current user's home folder.
    virtual std::string homeDirectory() const = 0;
    // The user's folder for application data (Application Support on macOS).
    virtual std::string applicationSupportDirectory() const = 0;

    virtual bool isExecutableFile(const std::string& path) const = 0;
    // Creates the folder and any missing parents; tells whether it exists afterwards.
    virtual bool createDirectories(const std::string& path) = 0;
    // Tells whether a file was removed.
    virtual bool removeFile(const std::string& path) = 0;
    // The file's first bytes, no more than limit of them; absent when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path,
                                                std::size_t limit) const = 0;
};

}  // namespace tervala
