#pragma once

#include <bit>
#include <cstdint>

namespace mt {

// IEEE half and bfloat16 conversions, exact in the widening direction; the weight readers and the
// portable kernels share them so both see the same values as the F16C instructions.

inline float halfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000U) << 16U;
    const uint32_t exponent = (half >> 10U) & 0x1FU;
    const uint32_t mantissa = half & 0x3FFU;
    if (exponent == 0) {
        // Zero and subnormals: mantissa · 2^-24 is exact in float.
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24F;
        return sign != 0 ? -magnitude : magnitude;
    }
    if (exponent == 0x1F) {
        return std::bit_cast<float>(sign | 0x7F800000U | (mantissa << 13U));
    }
    return std::bit_cast<float>(sign | ((exponent + 112U) << 23U) | (mantissa << 13U));
}

// Rounds to nearest, ties to even; too large a magnitude gives infinity, NaN stays a (quiet) NaN.
inline uint16_t floatToHalf(float value) {
    constexpr uint32_t infinityBits = 0x7F800000U;
    constexpr uint32_t halfOverflowBits = 143U << 23U;    // 2^16: at or above rounds to infinity
    constexpr uint32_t smallestNormalBits = 113U << 23U;  // 2^-14
    // Adding 0.5 lines the subnormal half's mantissa up with the float's lowest bits, and the
    // addition itself rounds to nearest even.
    constexpr uint32_t subnormalMagicBits = 126U << 23U;

    auto bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((bits >> 16U) & 0x8000U);
    bits &= 0x7FFFFFFFU;
    uint32_t half = 0;
    if (bits >= halfOverflowBits) {
        half = bits > infinityBits ? 0x7E00U : 0x7C00U;
    } else if (bits < smallestNormalBits) {
        const float shifted = std::bit_cast<float>(bits) + std::bit_cast<float>(subnormalMagicBits);
        half = std::bit_cast<uint32_t>(shifted) - subnormalMagicBits;
    } else {
        const uint32_t mantissaOdd = (bits >> 13U) & 1U;
        // Rebias the exponent and add just under half a unit, plus one when the result is odd.
        bits += (static_cast<uint32_t>(15 - 127) << 23U) + 0xFFFU + mantissaOdd;
        half = bits >> 13U;
    }
    return static_cast<uint16_t>(half | sign);
}

inline float bfloat16ToFloat(uint16_t value) {
    return std::bit_cast<float>(static_cast<uint32_t>(value) << 16U);
}

}  // namespace mt
