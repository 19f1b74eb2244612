#include "mt/SafetensorsReader.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "mt/ModelError.h"

namespace mt {

namespace {

using nlohmann::json;

TensorView::DType dtypeOf(const std::string& name) {
    if (name == "F32") {
        return TensorView::DType::f32;
    }
    if (name == "F16") {
        return TensorView::DType::f16;
    }
    if (name == "BF16") {
        return TensorView::DType::bf16;
    }
    return TensorView::DType::other;
}

std::vector<int64_t> shapeOf(const json& entry, const std::string& fileName,
                             const std::string& name) {
    const auto shape = entry.find("shape");
    if (shape == entry.end() || !shape->is_array()) {
        throw damaged(fileName, "tensor " + name + " has no shape");
    }
    std::vector<int64_t> dimensions;
    for (const json& dimension : *shape) {
        if (!dimension.is_number_unsigned()) {
            throw damaged(fileName, "tensor " + name + " has a shape that is not a list of sizes");
        }
        dimensions.push_back(dimension.get<int64_t>());
    }
    return dimensions;
}

std::pair<uint64_t, uint64_t> offsetsOf(const json& entry, const std::string& fileName,
                                        const std::string& name) {
    const auto offsets = entry.find("data_offsets");
    if (offsets == entry.end() || !offsets->is_array() || offsets->size() != 2 ||
        !(*offsets)[0].is_number_unsigned() || !(*offsets)[1].is_number_unsigned()) {
        throw damaged(fileName, "tensor " + name + " has no [begin, end] data_offsets");
    }
    return {(*offsets)[0].get<uint64_t>(), (*offsets)[1].get<uint64_t>()};
}

struct Placed {
    uint64_t begin;
    uint64_t end;
    std::string name;
};

void checkNoOverlap(std::vector<Placed> placed, const std::string& fileName) {
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < placed.size(); ++i) {
        if (placed[i].begin < placed[i - 1].end) {
            throw damaged(fileName,
                          "tensors " + placed[i - 1].name + " and " + placed[i].name + " overlap");
        }
    }
}

struct Header {
    json entries;
    std::span<const std::byte> data;
};

Header parseHeader(std::span<const std::byte> file, const std::string& fileName) {
    uint64_t headerLength = 0;
    if (file.size() < sizeof headerLength) {
        throw damaged(fileName, "shorter than the 8-byte header length");
    }
    std::memcpy(&headerLength, file.data(), sizeof headerLength);
    if (headerLength > file.size() - sizeof headerLength) {
        throw damaged(fileName, "header length " + std::to_string(headerLength) +
                                    " runs past the end of the file");
    }
    const auto* text = reinterpret_cast<const char*>(file.data() + sizeof headerLength);
    json entries = json::parse(text, text + headerLength, nullptr, false);
    if (entries.is_discarded() || !entries.is_object()) {
        throw damaged(fileName, "header is not a JSON object");
    }
    return {std::move(entries), file.subspan(sizeof headerLength + headerLength)};
}

}  // namespace

TensorMap readSafetensors(std::span<const std::byte> file, const std::string& fileName) {
    const auto [header, data] = parseHeader(file, fileName);
    TensorMap tensors;
    std::vector<Placed> placed;
    for (const auto& [name, entry] : header.items()) {
        if (name == "__metadata__") {
            continue;
        }
        if (!entry.is_object() || !entry.contains("dtype") || !entry["dtype"].is_string()) {
            throw damaged(fileName, "tensor " + name + " has no dtype");
        }
        TensorView tensor;
        tensor.dtypeName = entry["dtype"].get<std::string>();
        tensor.dtype = dtypeOf(tensor.dtypeName);
        tensor.shape = shapeOf(entry, fileName, name);
        const auto [begin, end] = offsetsOf(entry, fileName, name);
        if (begin > end || end > data.size()) {
            throw damaged(fileName, "tensor " + name + " lies outside the data");
        }
        const std::size_t size = elementSize(tensor.dtypeName);
        if (size == 0) {
            throw damaged(fileName, "tensor " + name + " has unknown dtype " + tensor.dtypeName);
        }
        const int64_t count = tensor.elements();
        if (count < 0 || static_cast<uint64_t>(count) > (end - begin) / size ||
            static_cast<uint64_t>(count) * size != end - begin) {
            throw damaged(fileName, "tensor " + name + " has " + std::to_string(end - begin) +
                                        " bytes, which does not match its shape and dtype");
        }
        tensor.bytes = data.subspan(begin, end - begin);
        placed.push_back({begin, end, name});
        tensors.emplace(name, std::move(tensor));
    }
    checkNoOverlap(std::move(placed), fileName);
    return tensors;
}

}  // namespace mt
