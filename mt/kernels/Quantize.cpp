#include "mt/kernels/Quantize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace mt::kernels {

float quantizeRow(std::span<const float> row, std::span<int8_t> out) {
    constexpr float limit = 127.0F;
    float maxAbs = 0.0F;
    for (const float value : row) {
        if (std::isfinite(value)) {
            maxAbs = std::max(maxAbs, std::fabs(value));
        }
    }
    const float scale = maxAbs / limit;
    if (scale == 0.0F) {
        std::fill(out.begin(), out.end(), int8_t{0});
        return scale;
    }
    // Adding and taking away 1.5·2²³ rounds to the nearest integer, ties to even, exactly as
    // nearbyint does in the default rounding mode for any |q| < 2²², and larger values still
    // saturate; the quotients here are at most about 127. Unlike the library call, it vectorises.
    constexpr float roundingShift = 12582912.0F;
    for (size_t c = 0; c < row.size(); ++c) {
        const float q = (row[c] / scale + roundingShift) - roundingShift;
        out[c] = std::isnan(q) ? int8_t{0} : static_cast<int8_t>(std::clamp(q, -limit, limit));
    }
    return scale;
}

}  // namespace mt::kernels
