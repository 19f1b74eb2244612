#include "mt/MappedFile.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "mt/ModelError.h"
#include "mt/RegularFile.h"

namespace mt {

namespace {

// Far beyond any model the engine can run, but a bound all the same.
constexpr std::uint64_t mappedLimit = std::uint64_t{1} << 36U;

}  // namespace

MappedFile MappedFile::open(const std::filesystem::path& path) {
    const RegularFile file = RegularFile::open(path, mappedLimit);
    const auto size = static_cast<std::size_t>(file.size());
    if (size == 0) {
        return {nullptr, 0};
    }
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (data == MAP_FAILED) {
        throw damaged(file.name(), "cannot map: " + std::generic_category().message(errno));
    }
    return {static_cast<const std::byte*>(data), size};
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    MappedFile taken(std::move(other));
    std::swap(data_, taken.data_);
    std::swap(size_, taken.size_);
    return *this;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): munmap takes a non-const pointer.
        ::munmap(const_cast<std::byte*>(data_), size_);
    }
}

}  // namespace mt
