#pragma once

#include <cstdint>
#include <vector>

namespace mt::kernels {

// Rows of activations quantised to int8 each with its own scale, so that int8 weights multiply
// them with exact integer sums and a row's result never depends on the other rows of a batch.
struct QuantizedRows {
    std::vector<int8_t> values;  // [m][cols]
    std::vector<float> scales;   // [m]

    static QuantizedRows fromFloats(const float* x, int m, int64_t cols);
};

}  // namespace mt::kernels
