#include "mt/TorchCheckpointReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mt/ModelError.h"
#include "mt/PickleReader.h"
#include "mt/ZipArchive.h"

namespace mt {

namespace {

// PROTO 2, then LONG1 of the legacy format's magic number 0x1950a86a20f9469cfc6c, then STOP.
constexpr std::array<uint8_t, 15> legacyMagic = {0x80, 0x02, 0x8a, 0x0a, 0x6c, 0xfc, 0x9c, 0x46,
                                                 0xf9, 0x20, 0x6a, 0xa8, 0x50, 0x19, 0x2e};
constexpr int64_t legacyProtocol = 1001;

bool startsWith(std::span<const std::byte> file, std::span<const uint8_t> prefix) {
    return file.size() >= prefix.size() &&
           std::memcmp(file.data(), prefix.data(), prefix.size()) == 0;
}

// Views each tensor into the bytes of its storage, checking it lies inside them.
TensorMap viewTensors(const StateDict& dict, const std::vector<std::span<const std::byte>>& data,
                      const std::string& fileName) {
    TensorMap tensors;
    for (const auto& [name, pickled] : dict.tensors) {
        const PickledStorage& storage = dict.storages[pickled.storage];
        const std::size_t size = elementSize(storage.dtypeName);
        const std::span<const std::byte> bytes = data[pickled.storage];
        const auto count = static_cast<uint64_t>(elementCount(pickled.shape));
        const auto offset = static_cast<uint64_t>(pickled.offset);
        const uint64_t available = bytes.size() / size;
        if (offset > available || count > available - offset) {
            throw damaged(fileName,
                          "tensor " + name + " runs past the end of storage " + storage.key);
        }
        tensors[name] = TensorView{storage.dtype, storage.dtypeName, pickled.shape,
                                   bytes.subspan(offset * size, count * size)};
    }
    return tensors;
}

TensorMap readZip(std::span<const std::byte> file, const std::string& fileName) {
    const ZipArchive archive(file, fileName);
    const auto& entries = archive.entries();
    // The archive's one top folder is named after the file torch.save wrote to, so find it.
    const auto pickle = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        const std::string& name = entry.first;
        const auto slash = name.find('/');
        return slash != std::string::npos && name.substr(slash) == "/data.pkl";
    });
    if (pickle == entries.end()) {
        throw damaged(fileName, "the archive has no data.pkl");
    }
    const std::string folder = pickle->first.substr(0, pickle->first.find('/'));
    const auto byteOrder = entries.find(folder + "/byteorder");
    if (byteOrder != entries.end() &&
        std::string(reinterpret_cast<const char*>(byteOrder->second.data()),
                    byteOrder->second.size()) != "little") {
        throw unsupported(fileName, "the tensors are stored big-endian");
    }
    PickleReader reader(pickle->second, fileName, file.size());
    const StateDict dict = reader.readStateDict();
    std::vector<std::span<const std::byte>> data;
    for (const PickledStorage& storage : dict.storages) {
        const auto entry = entries.find(folder + "/data/" + storage.key);
        if (entry == entries.end()) {
            throw damaged(fileName, "storage " + storage.key + " is missing from the archive");
        }
        data.push_back(entry->second);
    }
    return viewTensors(dict, data, fileName);
}

TensorMap readLegacy(std::span<const std::byte> file, const std::string& fileName) {
    PickleReader reader(file.subspan(legacyMagic.size()), fileName);
    if (reader.readInteger() != legacyProtocol) {
        throw unsupported(fileName, "not protocol 1001 of torch's legacy format");
    }
    reader.skipPickle();  // system information: the writer's byte order and type sizes
    const StateDict dict = reader.readStateDict();
    const std::vector<std::string> keys = reader.readStrings();
    std::vector<std::span<const std::byte>> data(dict.storages.size());
    std::unordered_map<std::string_view, std::size_t> storageIndex;
    for (std::size_t i = 0; i < dict.storages.size(); ++i) {
        storageIndex.emplace(dict.storages[i].key, i);
    }
    std::size_t at = legacyMagic.size() + reader.position();
    for (const std::string& key : keys) {
        const auto storage = storageIndex.find(key);
        uint64_t count = 0;
        if (storage == storageIndex.end() || file.size() - at < sizeof count) {
            throw damaged(fileName, "storage " + key + " is unknown or cut short");
        }
        std::memcpy(&count, file.data() + at, sizeof count);
        at += sizeof count;
        const std::size_t size = elementSize(dict.storages[storage->second].dtypeName);
        if (count > (file.size() - at) / size) {
            throw damaged(fileName, "storage " + key + " runs past the end of the file");
        }
        data[storage->second] = file.subspan(at, count * size);
        at += count * size;
    }
    return viewTensors(dict, data, fileName);
}

}  // namespace

TensorMap readTorchCheckpoint(std::span<const std::byte> file, const std::string& fileName) {
    constexpr std::array<uint8_t, 4> zipMagic = {'P', 'K', 3, 4};
    if (startsWith(file, zipMagic)) {
        return readZip(file, fileName);
    }
    if (startsWith(file, legacyMagic)) {
        return readLegacy(file, fileName);
    }
    throw damaged(fileName, "neither a zip archive nor a legacy torch checkpoint");
}

}  // namespace mt
