#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace mt {

// A whole file mapped read-only; weight tensors stay views into it, so loading copies nothing.
class MappedFile {
public:
    // Throws ModelError: notInstalled when the file is missing, damagedFile when it cannot be read
    // or is not a regular file.
    static MappedFile open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::byte> bytes() const { return {data_, size_}; }

private:
    MappedFile(const std::byte* data, std::size_t size) : data_(data), size_(size) {}

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace mt
