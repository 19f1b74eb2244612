#include "mt/kernels/PortableKernels.h"

#include <array>
#include <cstddef>
#include <vector>

#include "mt/Half.h"

namespace mt::kernels {

namespace {

constexpr int lanes = 8;

// Eight partial sums break the dependency chain and let the compiler vectorise without reordering
// a single sum.
template <class Sum, class Input, class Weight>
Sum dot(const Input* x, const Weight* w, int64_t cols) {
    std::array<Sum, lanes> partial{};
    int64_t k = 0;
    for (; k + lanes <= cols; k += lanes) {
        for (int lane = 0; lane < lanes; ++lane) {
            partial[lane] += static_cast<Sum>(x[k + lane]) * static_cast<Sum>(w[k + lane]);
        }
    }
    for (; k < cols; ++k) {
        partial[0] += static_cast<Sum>(x[k]) * static_cast<Sum>(w[k]);
    }
    Sum sum = 0;
    for (const Sum value : partial) {
        sum += value;
    }
    return sum;
}

// A row as floats: f32 rows are used in place, f16 rows are widened into buffer.
const float* floatRow(const WeightMatrix& w, int64_t row, std::vector<float>& buffer) {
    const auto offset = static_cast<size_t>(row * w.cols);
    if (w.precision == Precision::f32) {
        return static_cast<const float*>(w.data) + offset;
    }
    const uint16_t* source = static_cast<const uint16_t*>(w.data) + offset;
    for (size_t k = 0; k < buffer.size(); ++k) {
        buffer[k] = halfToFloat(source[k]);
    }
    return buffer.data();
}

void multiplyFloats(const Activations& x, const WeightMatrix& w, RowSelection rows,
                    OutputRange range, const float* bias, float* y) {
    std::vector<float> buffer(w.precision == Precision::f32 ? 0 : static_cast<size_t>(w.cols));
    for (int64_t j = range.begin; j < range.end; ++j) {
        const int64_t row = rows.rowAt(j);
        const float* weights = floatRow(w, row, buffer);
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < x.m; ++i) {
            const auto sum =
                dot<float>(x.floats + static_cast<ptrdiff_t>(i) * w.cols, weights, w.cols);
            y[static_cast<ptrdiff_t>(i) * rows.count + j] = sum + offset;
        }
    }
}

// The same integer products as the vector path, summed exactly (64 bits never overflow here).
void multiplyInt8(const Activations& x, const WeightMatrix& w, RowSelection rows, OutputRange range,
                  const float* bias, float* y) {
    for (int64_t j = range.begin; j < range.end; ++j) {
        const int64_t row = rows.rowAt(j);
        const int8_t* weights = static_cast<const int8_t*>(w.data) + row * w.cols;
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < x.m; ++i) {
            const int8_t* input = x.quantized + static_cast<ptrdiff_t>(i) * w.cols;
            const auto sum = static_cast<float>(dot<int64_t>(input, weights, w.cols));
            y[static_cast<ptrdiff_t>(i) * rows.count + j] =
                sum * (w.scales[row] * x.scales[i]) + offset;
        }
    }
}

}  // namespace

void multiplyPortable(const Activations& x, const WeightMatrix& w, RowSelection rows,
                      OutputRange range, const float* bias, float* y) {
    if (w.precision == Precision::i8) {
        multiplyInt8(x, w, rows, range, bias, y);
    } else {
        multiplyFloats(x, w, rows, range, bias, y);
    }
}

}  // namespace mt::kernels
