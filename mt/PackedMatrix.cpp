#include "mt/PackedMatrix.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "mt/Half.h"
#include "mt/kernels/Quantize.h"

namespace mt {

PackedMatrix PackedMatrix::fromFloats(std::span<const float> values, int64_t rows, int64_t cols,
                                      Precision precision) {
    const bool shapeFits =
        rows >= 0 && cols >= 0 && (cols == 0 || rows <= std::numeric_limits<int64_t>::max() / cols);
    if (!shapeFits || values.size() != static_cast<size_t>(rows * cols)) {
        throw std::invalid_argument("weight matrix values do not match its shape");
    }
    PackedMatrix matrix(precision, rows, cols);
    switch (precision) {
        case Precision::f32:
            matrix.floats_.assign(values.begin(), values.end());
            break;
        case Precision::f16:
            matrix.halves_.resize(values.size());
            std::transform(values.begin(), values.end(), matrix.halves_.begin(), floatToHalf);
            break;
        case Precision::i8: {
            matrix.quantized_.resize(values.size());
            matrix.scales_.resize(static_cast<size_t>(rows));
            const auto width = static_cast<size_t>(cols);
            for (size_t r = 0; r < matrix.scales_.size(); ++r) {
                matrix.scales_[r] =
                    kernels::quantizeRow(values.subspan(r * width, width),
                                         std::span(matrix.quantized_).subspan(r * width, width));
            }
            break;
        }
    }
    return matrix;
}

void PackedMatrix::readRow(int64_t r, float* out) const {
    const auto first = static_cast<std::ptrdiff_t>(r * cols_);
    switch (precision_) {
        case Precision::f32:
            std::copy_n(floats_.begin() + first, cols_, out);
            break;
        case Precision::f16:
            std::transform(halves_.begin() + first, halves_.begin() + first + cols_, out,
                           halfToFloat);
            break;
        case Precision::i8: {
            const float scale = scales_[static_cast<size_t>(r)];
            std::transform(quantized_.begin() + first, quantized_.begin() + first + cols_, out,
                           [scale](int8_t q) { return static_cast<float>(q) * scale; });
            break;
        }
    }
}

WeightMatrix PackedMatrix::view() const& {
    const void* data = nullptr;
    switch (precision_) {
        case Precision::f32:
            data = floats_.data();
            break;
        case Precision::f16:
            data = halves_.data();
            break;
        case Precision::i8:
            data = quantized_.data();
            break;
    }
    return {.precision = precision_,
            .rows = rows_,
            .cols = cols_,
            .data = data,
            .scales = precision_ == Precision::i8 ? scales_.data() : nullptr};
}

}  // namespace mt
