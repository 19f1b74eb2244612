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
    for (size_t c = 0; c < row.size(); ++c) {
        const float q = scale == 0.0F ? 0.0F : std::nearbyint(row[c] / scale);
        out[c] = std::isnan(q) ? int8_t{0} : static_cast<int8_t>(std::clamp(q, -limit, limit));
    }
    return scale;
}

}  // namespace mt::kernels
