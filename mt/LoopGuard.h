#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mt {

// True when the ids end with the same n-gram (n = 1..4) repeated more than four times in a row:
// a hypothesis caught in a loop, which the search stops rather than letting it run to the limit.
inline bool repeatsInALoop(std::span<const int32_t> ids) {
    constexpr std::size_t longestGram = 4;
    constexpr std::size_t allowedRepeats = 4;
    for (std::size_t n = 1; n <= longestGram; ++n) {
        const std::size_t span = n * (allowedRepeats + 1);
        if (ids.size() < span) {
            break;
        }
        const std::span<const int32_t> tail = ids.last(span);
        bool periodic = true;
        for (std::size_t i = n; i < span && periodic; ++i) {
            periodic = tail[i] == tail[i - n];
        }
        if (periodic) {
            return true;
        }
    }
    return false;
}

}  // namespace mt
