/*
 * Holds a weight matrix as fp32, fp16 or int8 behind one view that gives its shape and pointers.
 * fromFloats converts into the matrix's own vectors and points the view at them, while borrowing
 * keeps the given view and shares ownership of the memory behind it. readRow goes through the view
 * alone, so it works the same for both.
 */
#include "mt/PackedMatrix.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "mt/Half.h"
#include "mt/kernels/Quantize.h"

namespace mt {

PackedMatrix PackedMatrix::fromFloats(std::span<const float> values, int64_t rows, int64_t cols,
                                      Precision precision) {
    // The overflow test must come before rows * cols is computed, and the cols == 0 test before
    // the division. A negative size fails first.
    const bool shapeFits =
        rows >= 0 && cols >= 0 && (cols == 0 || rows <= std::numeric_limits<int64_t>::max() / cols);
    if (!shapeFits || values.size() != static_cast<size_t>(rows * cols)) {
        throw std::invalid_argument("weight matrix values do not match its shape");
    }
    PackedMatrix matrix(
        {.precision = precision, .rows = rows, .cols = cols, .data = nullptr, .scales = nullptr});
    switch (precision) {
        case Precision::f32:
            matrix.floats_.assign(values.begin(), values.end());
            matrix.view_.data = matrix.floats_.data();
            break;
        case Precision::f16:
            matrix.halves_.resize(values.size());
            std::transform(values.begin(), values.end(), matrix.halves_.begin(), floatToHalf);
            matrix.view_.data = matrix.halves_.data();
            break;
        case Precision::i8: {
            matrix.quantized_.resize(values.size());
            matrix.scales_.resize(static_cast<size_t>(rows));
            matrix.rowSums_.resize(static_cast<size_t>(rows));
            const auto width = static_cast<size_t>(cols);
            for (size_t r = 0; r < matrix.scales_.size(); ++r) {
                const std::span<int8_t> row =
                    std::span(matrix.quantized_).subspan(r * width, width);
                // Each row is quantised with its own scale, so one large weight costs precision in
                // its own row only.
                matrix.scales_[r] = kernels::quantizeRow(values.subspan(r * width, width), row);
                matrix.rowSums_[r] = std::accumulate(row.begin(), row.end(), int32_t{0});
            }
            matrix.view_.data = matrix.quantized_.data();
            matrix.view_.scales = matrix.scales_.data();
            matrix.view_.rowSums = matrix.rowSums_.data();
            break;
        }
    }
    // The view points into the vectors' heap buffers, which keep their addresses when a vector is
    // moved, so the pointers stay valid in a moved matrix.
    return matrix;
}

PackedMatrix PackedMatrix::borrowing(const WeightMatrix& view,
                                     std::shared_ptr<const void> storage) {
    PackedMatrix matrix(view);
    matrix.storage_ = std::move(storage);
    return matrix;
}

// r is not checked and must lie in [0, rows()), and out needs room for cols() floats.
void PackedMatrix::readRow(int64_t r, float* out) const {
    const auto first = static_cast<std::ptrdiff_t>(r * view_.cols);
    switch (view_.precision) {
        case Precision::f32: {
            const auto* row = static_cast<const float*>(view_.data) + first;
            std::copy_n(row, view_.cols, out);
            break;
        }
        case Precision::f16: {
            const auto* row = static_cast<const uint16_t*>(view_.data) + first;
            std::transform(row, row + view_.cols, out, halfToFloat);
            break;
        }
        case Precision::i8: {
            const auto* row = static_cast<const int8_t*>(view_.data) + first;
            const float scale = view_.scales[r];
            // Gives back the quantised weight, not the original: with scale 0.02, a stored -50
            // reads as -1.0.
            std::transform(row, row + view_.cols, out,
                           [scale](int8_t q) { return static_cast<float>(q) * scale; });
            break;
        }
    }
}

}  // namespace mt
