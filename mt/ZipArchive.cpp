#include "mt/ZipArchive.h"

#include <cstdint>
#include <utility>

#include "mt/ModelError.h"

namespace mt {

namespace {

constexpr uint32_t endOfDirectorySignature = 0x06054b50;
constexpr uint32_t directoryEntrySignature = 0x02014b50;
constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr std::size_t endOfDirectorySize = 22;
constexpr std::size_t directoryEntrySize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t maxCommentSize = 0xffff;

template <class T>
T readLittle(std::span<const std::byte> bytes, std::size_t offset) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
    }
    return value;
}

}  // namespace

ZipArchive::ZipArchive(std::span<const std::byte> file, std::string fileName)
    : file_(file), fileName_(std::move(fileName)) {
    if (file_.size() < endOfDirectorySize) {
        throw damaged(fileName_, "too short for a zip archive");
    }
    const std::size_t lowest = file_.size() > endOfDirectorySize + maxCommentSize
                                   ? file_.size() - endOfDirectorySize - maxCommentSize
                                   : 0;
    for (std::size_t at = file_.size() - endOfDirectorySize + 1; at-- > lowest;) {
        if (readLittle<uint32_t>(file_, at) != endOfDirectorySignature) {
            continue;
        }
        const auto count = readLittle<uint16_t>(file_, at + 10);
        const auto size = readLittle<uint32_t>(file_, at + 12);
        const auto offset = readLittle<uint32_t>(file_, at + 16);
        if (count == 0xffff || size == 0xffffffff || offset == 0xffffffff) {
            throw unsupported(fileName_, "zip64 archives are not supported");
        }
        if (offset > at || size > at - offset) {
            throw damaged(fileName_, "the zip central directory lies outside the file");
        }
        readCentralDirectory(file_.subspan(offset, size), count);
        return;
    }
    throw damaged(fileName_, "no zip end-of-directory record");
}

void ZipArchive::readCentralDirectory(std::span<const std::byte> directory, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (directory.size() - at < directoryEntrySize ||
            readLittle<uint32_t>(directory, at) != directoryEntrySignature) {
            throw damaged(fileName_, "a zip directory entry is cut short");
        }
        const auto method = readLittle<uint16_t>(directory, at + 10);
        const auto compressed = readLittle<uint32_t>(directory, at + 20);
        const auto size = readLittle<uint32_t>(directory, at + 24);
        const std::size_t nameLength = readLittle<uint16_t>(directory, at + 28);
        const std::size_t extraLength = readLittle<uint16_t>(directory, at + 30);
        const std::size_t commentLength = readLittle<uint16_t>(directory, at + 32);
        const auto localHeader = readLittle<uint32_t>(directory, at + 42);
        const std::size_t entryEnd =
            at + directoryEntrySize + nameLength + extraLength + commentLength;
        if (entryEnd > directory.size()) {
            throw damaged(fileName_, "a zip directory entry is cut short");
        }
        const auto* nameStart =
            reinterpret_cast<const char*>(directory.data() + at + directoryEntrySize);
        std::string name(nameStart, nameLength);
        if (method != 0 || compressed != size) {
            throw unsupported(fileName_, "zip entry " + name + " is compressed");
        }
        if (size == 0xffffffff || localHeader == 0xffffffff) {
            throw unsupported(fileName_, "zip64 archives are not supported");
        }
        std::span<const std::byte> data = entryData(localHeader, size, name);
        if (!entries_.emplace(std::move(name), data).second) {
            throw damaged(fileName_, "a zip entry name appears twice");
        }
        at = entryEnd;
    }
}

std::span<const std::byte> ZipArchive::entryData(std::size_t localHeader, std::uint32_t size,
                                                 const std::string& name) const {
    if (localHeader > file_.size() || file_.size() - localHeader < localHeaderSize ||
        readLittle<uint32_t>(file_, localHeader) != localHeaderSignature) {
        throw damaged(fileName_, "zip entry " + name + " has no local header");
    }
    const std::size_t start = localHeader + localHeaderSize +
                              readLittle<uint16_t>(file_, localHeader + 26) +
                              readLittle<uint16_t>(file_, localHeader + 28);
    if (start > file_.size() || file_.size() - start < size) {
        throw damaged(fileName_, "zip entry " + name + " runs past the end of the file");
    }
    return file_.subspan(start, size);
}

}  // namespace mt
