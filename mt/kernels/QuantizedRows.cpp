#include "mt/kernels/QuantizedRows.h"

#include <cstddef>
#include <span>

#include "mt/kernels/Quantize.h"

namespace mt::kernels {

QuantizedRows QuantizedRows::fromFloats(const float* x, int m, int64_t cols) {
    const auto width = static_cast<size_t>(cols);
    const auto count = static_cast<size_t>(m);
    QuantizedRows rows{.values = std::vector<int8_t>(count * width),
                       .scales = std::vector<float>(count)};
    for (size_t i = 0; i < count; ++i) {
        rows.scales[i] = quantizeRow(std::span(x + i * width, width),
                                     std::span(rows.values).subspan(i * width, width));
    }
    return rows;
}

}  // namespace mt::kernels
