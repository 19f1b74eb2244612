#pragma once

#include <cstdint>
#include <vector>

namespace mt {

// One line's translation as ids, without the start token and ending in </s> when it was
// finished, with its score: summed log-probabilities over length^penalty (0 for greedy).
struct Hypothesis {
    std::vector<int32_t> ids;
    float score = 0;
};

}  // namespace mt
