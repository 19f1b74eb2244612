#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace mt {

// The stored (uncompressed) entries of a zip file, as torch.save writes its checkpoints: each
// entry is a view into the file. Every offset is checked; a compressed entry, zip64 or a
// structure that runs past the end throws ModelError naming `fileName`.
class ZipArchive {
public:
    ZipArchive(std::span<const std::byte> file, std::string fileName);

    const std::map<std::string, std::span<const std::byte>>& entries() const { return entries_; }

private:
    void readCentralDirectory(std::span<const std::byte> directory, std::size_t count);
    std::span<const std::byte> entryData(std::size_t localHeader, std::uint32_t size,
                                         const std::string& name) const;

    std::span<const std::byte> file_;
    std::string fileName_;
    std::map<std::string, std::span<const std::byte>> entries_;
};

}  // namespace mt
