#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mt {

// A model file opened for reading without blocking, and only when it is a regular file of at
// most a sane size: a pipe or a device in a model folder must not hang or flood the reader.
class RegularFile {
public:
    // Throws ModelError naming the file: notInstalled when it is missing, damagedFile when it is
    // not a regular file, is larger than sizeLimit or cannot be opened.
    static RegularFile open(const std::filesystem::path& path, std::uint64_t sizeLimit);
    // As open, but absent when the file is missing.
    static std::optional<RegularFile> openIfPresent(const std::filesystem::path& path,
                                                    std::uint64_t sizeLimit);
    // The whole text of a file; throws as open does.
    static std::string read(const std::filesystem::path& path, std::uint64_t sizeLimit);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int descriptor() const { return fd_; }
    std::uint64_t size() const { return size_; }
    const std::string& name() const { return name_; }
    // Every byte of the file; throws ModelError when it cannot be read whole.
    std::string readAll() const;

private:
    RegularFile(int fd, std::uint64_t size, std::string name)
        : fd_(fd), size_(size), name_(std::move(name)) {}

    int fd_;
    std::uint64_t size_;
    std::string name_;
};

}  // namespace mt
