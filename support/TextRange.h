#pragma once

#include <algorithm>
#include <cstdint>

namespace tervala {

// A range of field text counted in UTF-16 units, as the accessibility interface counts them.
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;

    std::int64_t end() const { return location + length; }
    // The part of this range that lies in a text of size units.
    TextRange clampedTo(std::int64_t size) const {
        const std::int64_t start = std::clamp<std::int64_t>(location, 0, size);
        return {start, std::clamp<std::int64_t>(length, 0, size - start)};
    }
};

}  // namespace tervala
