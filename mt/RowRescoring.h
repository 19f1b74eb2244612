#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mt {

// The rows an estimate could not settle read the whole layer, in one product for all of them.
// logits is [rows][ids] and holds each row's estimates on entry; scoreRow(r, row) scores the
// row's candidates exactly in place and says false where it cannot; wholeLayer(x, n, out)
// writes n rows' logits of every id. Returns how many rows read the whole layer.
template <typename ScoreRow, typename WholeLayer>
int64_t rescoreRows(const float* x, int rows, int64_t width, int64_t ids, float* logits,
                    ScoreRow&& scoreRow, WholeLayer&& wholeLayer) {
    std::vector<float> fallbackRows;
    std::vector<int> fallbacks;
    for (int r = 0; r < rows; ++r) {
        const float* row = x + static_cast<std::ptrdiff_t>(r * width);
        if (!scoreRow(r, row)) {
            fallbacks.push_back(r);
            fallbackRows.insert(fallbackRows.end(), row, row + width);
        }
    }
    if (fallbacks.empty()) {
        return 0;
    }
    std::vector<float> whole(fallbacks.size() * static_cast<std::size_t>(ids));
    wholeLayer(fallbackRows.data(), static_cast<int>(fallbacks.size()), whole.data());
    for (std::size_t i = 0; i < fallbacks.size(); ++i) {
        std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(i * ids), ids,
                    logits + fallbacks[i] * ids);
    }
    return static_cast<int64_t>(fallbacks.size());
}

}  // namespace mt
