#include "mt/TensorView.h"

#include <cstring>
#include <limits>

#include "mt/Half.h"
#include "mt/ModelError.h"

namespace mt {

namespace {

template <class Convert>
std::vector<float> convertHalves(std::span<const std::byte> bytes, Convert convert) {
    std::vector<float> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        uint16_t half = 0;
        std::memcpy(&half, bytes.data() + 2 * i, 2);
        values[i] = convert(half);
    }
    return values;
}

}  // namespace

int64_t TensorView::elements() const {
    return elementCount(shape);
}

std::vector<float> TensorView::toFloats(const std::string& file) const {
    switch (dtype) {
        case DType::f32: {
            std::vector<float> values(bytes.size() / sizeof(float));
            std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
            return values;
        }
        case DType::f16:
            return convertHalves(bytes, halfToFloat);
        case DType::bf16:
            return convertHalves(bytes, bfloat16ToFloat);
        case DType::other:
            break;
    }
    throw unsupported(file, "tensor type " + dtypeName +
                                " is not a floating-point type the "
                                "engine reads (F32, F16, BF16)");
}

std::size_t elementSize(const std::string& dtypeName) {
    static const std::map<std::string, std::size_t> sizes = {
        {"BOOL", 1}, {"U8", 1},  {"I8", 1},  {"F8_E4M3", 1}, {"F8_E5M2", 1},
        {"I16", 2},  {"U16", 2}, {"F16", 2}, {"BF16", 2},    {"I32", 4},
        {"U32", 4},  {"F32", 4}, {"I64", 8}, {"U64", 8},     {"F64", 8}};
    const auto found = sizes.find(dtypeName);
    return found == sizes.end() ? 0 : found->second;
}

int64_t elementCount(std::span<const int64_t> shape) {
    int64_t count = 1;
    for (const int64_t dimension : shape) {
        if (dimension < 0) {
            return -1;
        }
        if (dimension != 0 && count > std::numeric_limits<int64_t>::max() / dimension) {
            return -1;
        }
        count *= dimension;
    }
    return count;
}

}  // namespace mt
