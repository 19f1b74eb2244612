#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/TempFolder.h"

namespace mt::testing {

inline std::filesystem::path dataDir() {
    return std::filesystem::path(__FILE__).parent_path() / "data";
}

inline nlohmann::json readJson(const std::filesystem::path& path) {
    std::ifstream stream(path);
    return nlohmann::json::parse(stream);
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using tervala::testing::TempFolder;

// A copy of a fixture model folder in folder, which a test may then damage.
inline std::filesystem::path copyOfFixture(const TempFolder& folder, const std::string& model) {
    std::filesystem::path copy = std::filesystem::path(folder.path) / model;
    std::filesystem::copy(dataDir() / model, copy);
    return copy;
}

template <class T>
void appendLittle(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

struct FakeTensor {
    std::string name;
    std::string dtype;
    std::vector<int64_t> shape;
    std::string bytes;
};

// A safetensors file with the tensors laid out in order; `header` may be edited by the caller
// before the file is assembled.
inline nlohmann::json safetensorsHeader(const std::vector<FakeTensor>& tensors) {
    nlohmann::json header = nlohmann::json::object();
    std::size_t offset = 0;
    for (const FakeTensor& tensor : tensors) {
        header[tensor.name] = {{"dtype", tensor.dtype},
                               {"shape", tensor.shape},
                               {"data_offsets", {offset, offset + tensor.bytes.size()}}};
        offset += tensor.bytes.size();
    }
    header["__metadata__"] = {{"format", "pt"}};
    return header;
}

inline std::string safetensorsFile(const nlohmann::json& header,
                                   const std::vector<FakeTensor>& tensors) {
    const std::string text = header.dump();
    std::string file;
    appendLittle<uint64_t>(file, text.size());
    file += text;
    for (const FakeTensor& tensor : tensors) {
        file += tensor.bytes;
    }
    return file;
}

inline std::string floatBytes(const std::vector<float>& values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A zip archive of stored entries, as torch.save writes them.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string file;
    std::string directory;
    for (const auto& [name, data] : entries) {
        const auto offset = static_cast<uint32_t>(file.size());
        appendLittle<uint32_t>(file, 0x04034b50);
        appendLittle<uint16_t>(file, 20);
        appendLittle<uint16_t>(file, 0);  // flags
        appendLittle<uint16_t>(file, 0);  // stored
        appendLittle<uint32_t>(file, 0);  // time and date
        appendLittle<uint32_t>(file, 0);  // crc, unchecked by the reader
        appendLittle<uint32_t>(file, static_cast<uint32_t>(data.size()));
        appendLittle<uint32_t>(file, static_cast<uint32_t>(data.size()));
        appendLittle<uint16_t>(file, static_cast<uint16_t>(name.size()));
        appendLittle<uint16_t>(file, 0);
        file += name + data;
        appendLittle<uint32_t>(directory, 0x02014b50);
        appendLittle<uint16_t>(directory, 20);
        appendLittle<uint16_t>(directory, 20);
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint32_t>(directory, 0);
        appendLittle<uint32_t>(directory, 0);
        appendLittle<uint32_t>(directory, static_cast<uint32_t>(data.size()));
        appendLittle<uint32_t>(directory, static_cast<uint32_t>(data.size()));
        appendLittle<uint16_t>(directory, static_cast<uint16_t>(name.size()));
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint16_t>(directory, 0);
        appendLittle<uint32_t>(directory, 0);
        appendLittle<uint32_t>(directory, offset);
        directory += name;
    }
    const auto directoryOffset = static_cast<uint32_t>(file.size());
    file += directory;
    appendLittle<uint32_t>(file, 0x06054b50);
    appendLittle<uint16_t>(file, 0);
    appendLittle<uint16_t>(file, 0);
    appendLittle<uint16_t>(file, static_cast<uint16_t>(entries.size()));
    appendLittle<uint16_t>(file, static_cast<uint16_t>(entries.size()));
    appendLittle<uint32_t>(file, static_cast<uint32_t>(directory.size()));
    appendLittle<uint32_t>(file, directoryOffset);
    appendLittle<uint16_t>(file, 0);
    return file;
}

}  // namespace mt::testing
