#include "mt/kernels/PortableKernels.h"

#include <array>
#include <cstddef>
#include <vector>

#include "mt/Half.h"

namespace mt::kernels {

namespace {

// Eight partial sums break the dependency chain and let the compiler vectorise without reordering
// a single sum.
float dot(const float* x, const float* w, int64_t cols) {
    constexpr int lanes = 8;
    std::array<float, lanes> partial{};
    int64_t k = 0;
    for (; k + lanes <= cols; k += lanes) {
        for (int lane = 0; lane < lanes; ++lane) {
            partial[lane] += x[k + lane] * w[k + lane];
        }
    }
    for (; k < cols; ++k) {
        partial[0] += x[k] * w[k];
    }
    float sum = 0.0F;
    for (const float value : partial) {
        sum += value;
    }
    return sum;
}

// A row as floats: f32 rows are used in place, the others are widened into buffer. Int8 rows
// stay unscaled; the scale is applied to the finished sum as the vector path does.
const float* widenRow(const WeightMatrix& w, int64_t row, std::vector<float>& buffer) {
    const auto offset = static_cast<size_t>(row * w.cols);
    switch (w.precision) {
        case Precision::f32:
            return static_cast<const float*>(w.data) + offset;
        case Precision::f16: {
            const uint16_t* source = static_cast<const uint16_t*>(w.data) + offset;
            for (size_t k = 0; k < buffer.size(); ++k) {
                buffer[k] = halfToFloat(source[k]);
            }
            break;
        }
        case Precision::i8: {
            const int8_t* source = static_cast<const int8_t*>(w.data) + offset;
            for (size_t k = 0; k < buffer.size(); ++k) {
                buffer[k] = static_cast<float>(source[k]);
            }
            break;
        }
    }
    return buffer.data();
}

}  // namespace

void multiplyPortable(const float* x, int m, const WeightMatrix& w, RowSelection rows,
                      const float* bias, float* y) {
    std::vector<float> buffer(static_cast<size_t>(w.cols));
    for (int64_t j = 0; j < rows.count; ++j) {
        const int64_t row = rows.rowAt(j);
        const float* weights = widenRow(w, row, buffer);
        const float scale = w.precision == Precision::i8 ? w.scales[row] : 1.0F;
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < m; ++i) {
            const float sum = dot(x + static_cast<ptrdiff_t>(i) * w.cols, weights, w.cols);
            y[static_cast<ptrdiff_t>(i) * rows.count + j] = sum * scale + offset;
        }
    }
}

}  // namespace mt::kernels
