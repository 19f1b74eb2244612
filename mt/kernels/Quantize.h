#pragma once

#include <cstdint>
#include <span>

namespace mt::kernels {

// Symmetric int8 quantisation of one row: scale = max|row| / 127 and out = round(row / scale),
// always within [-127, 127]; a zero row gets scale 0. Non-finite values are left out of the
// scale, infinities saturate and NaN becomes zero, so damaged data never reaches an undefined
// conversion. Returns the scale.
float quantizeRow(std::span<const float> row, std::span<int8_t> out);

}  // namespace mt::kernels
