#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace mt {

// A tensor as a weight file stores it: element type, shape and the bytes, which stay in the
// mapped file. The readers have checked that the bytes are exactly shape × element size.
struct TensorView {
    enum class DType { f32, f16, bf16, other };

    DType dtype = DType::f32;
    std::string dtypeName;  // as the file names it, for messages about an unusable type
    std::vector<int64_t> shape;
    std::span<const std::byte> bytes;

    int64_t elements() const;
    // The values as fp32; throws ModelError (unsupportedFile, naming `file`) for other types.
    std::vector<float> toFloats(const std::string& file) const;
};

using TensorMap = std::map<std::string, TensorView>;

// Bytes per element of a safetensors dtype name, or 0 for a name the format does not define.
std::size_t elementSize(const std::string& dtypeName);

// The product of the dimensions, or -1 when a dimension is negative or the product overflows.
int64_t elementCount(std::span<const int64_t> shape);

}  // namespace mt
