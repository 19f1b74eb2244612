#pragma once

#include <cstdint>

#include "mt/Precision.h"

namespace mt {

// A non-owning view of a weight matrix in Hugging Face's [out][in] row-major layout, so that one
// output feature's weights lie contiguous and a kernel streams them once.
struct WeightMatrix {
    Precision precision;
    int64_t rows;         // output features
    int64_t cols;         // input features
    const void* data;     // f32: float, f16: uint16_t IEEE half, i8: int8_t
    const float* scales;  // i8 only: one per row, w[r][c] = q[r][c] * scales[r]
    // i8 only: each row's sum of q, which takes the +128 of unsigned activations back out; where
    // it is null the integer paths that need it are not used.
    const int32_t* rowSums = nullptr;
};

}  // namespace mt
