#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace mt {

// A fast 64-bit checksum of bytes given in pieces whose sizes are multiples of 32, for telling a
// damaged file from the one that was written; not a cryptographic hash. Four independent lanes
// of multiply-xor keep up with memory, and every step is a bijection of its lane, so any change
// confined to one word always shows.
class Checksum {
public:
    void add(std::span<const std::byte> bytes);
    uint64_t value() const;

private:
    std::array<uint64_t, 4> lanes_ = {1, 2, 3, 4};
    uint64_t words_ = 0;
};

}  // namespace mt
