#pragma once

#include <cstdint>

namespace tervala {

// A range of field text counted in UTF-16 units, as the accessibility interface counts them.
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;

    std::int64_t end() const { return location + length; }
};

}  // namespace tervala
