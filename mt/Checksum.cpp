#include "mt/Checksum.h"

#include <bit>
#include <cstring>

namespace mt {

namespace {

constexpr uint64_t prime = 0x9E3779B97F4A7C15ULL;

uint64_t mix(uint64_t state, uint64_t word) {
    return std::rotl((state ^ word) * prime, 29);
}

}  // namespace

void Checksum::add(std::span<const std::byte> bytes) {
    const std::size_t lanes = lanes_.size();
    for (std::size_t at = 0; at + lanes * sizeof(uint64_t) <= bytes.size();
         at += lanes * sizeof(uint64_t)) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at + lane * sizeof(uint64_t), sizeof word);
            lanes_[lane] = mix(lanes_[lane], word);
        }
    }
    words_ += bytes.size() / sizeof(uint64_t);
}

uint64_t Checksum::value() const {
    uint64_t result = words_;
    for (const uint64_t lane : lanes_) {
        result = mix(result, lane);
    }
    return result;
}

}  // namespace mt
