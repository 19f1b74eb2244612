#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "mt/Half.h"

namespace {

using mt::bfloat16ToFloat;
using mt::floatToHalf;
using mt::halfToFloat;

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(Half, WidensEdgeValuesExactly) {
    const struct {
        uint16_t half;
        float value;
    } cases[] = {
        {0x0000, 0.0F},
        {0x3C00, 1.0F},
        {0xC000, -2.0F},
        {0x0001, 0x1p-24F},
        {0x03FF, 1023 * 0x1p-24F},
        {0x8001, -0x1p-24F},
        {0x0400, 0x1p-14F},
        {0x7BFF, 65504.0F},
        {0x3555, 0x1.554p-2F},
        {0x7C00, infinity},
        {0xFC00, -infinity},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(halfToFloat(c.half), c.value) << std::hex << c.half;
    }
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_EQ(halfToFloat(0x8000), 0.0F);
    EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(halfToFloat(0xFC01)));
}

TEST(Half, NarrowsEdgeValues) {
    const struct {
        float value;
        uint16_t half;
    } cases[] = {
        {0.0F, 0x0000},
        {-0.0F, 0x8000},
        {1.0F + 0x1p-11F, 0x3C00},      // halfway: ties to the even 1.0
        {1.0F + 3 * 0x1p-11F, 0x3C02},  // halfway: ties to the even mantissa above
        {1.0F + 0x1p-11F + 0x1p-20F, 0x3C01},
        {65504.0F, 0x7BFF},
        {65519.0F, 0x7BFF},
        {65520.0F, 0x7C00},  // halfway to 2^16 rounds to infinity
        {1e10F, 0x7C00},
        {-1e10F, 0xFC00},
        {infinity, 0x7C00},
        {-infinity, 0xFC00},
        {0x1p-24F, 0x0001},
        {0x1p-25F, 0x0000},      // halfway to the smallest subnormal: ties to zero
        {3 * 0x1p-25F, 0x0002},  // halfway between 1 and 2 units: ties to 2
        {0x1p-25F * 1.0001F, 0x0001},
        {1e-40F, 0x0000},               // a float subnormal
        {0x1p-14F - 0x1p-25F, 0x0400},  // rounds up from subnormal to the smallest normal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    }
    const uint16_t nan = floatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
}

// Every finite half survives the round trip, and every midpoint between neighbours rounds to the
// even one while the floats just beside it round to the nearer.
TEST(Half, RoundsEveryMidpointToNearestEven) {
    for (uint32_t bits = 0; bits < 0x7C00; ++bits) {
        const auto half = static_cast<uint16_t>(bits);
        const float value = halfToFloat(half);
        ASSERT_EQ(floatToHalf(value), half);
        ASSERT_EQ(floatToHalf(-value), half | 0x8000U);
        if (half == 0x7BFF) {
            break;  // the largest finite half has no finite neighbour above
        }
        const float above = halfToFloat(static_cast<uint16_t>(half + 1));
        const float middle = value + (above - value) / 2;
        const uint16_t even = (half & 1U) == 0 ? half : static_cast<uint16_t>(half + 1);
        ASSERT_EQ(floatToHalf(middle), even) << std::hex << half;
        ASSERT_EQ(floatToHalf(std::nextafter(middle, 0.0F)), half) << std::hex << half;
        ASSERT_EQ(floatToHalf(std::nextafter(middle, infinity)), half + 1) << std::hex << half;
    }
}

TEST(Bfloat16, WidensByPlacingTheBitsHigh) {
    EXPECT_EQ(bfloat16ToFloat(0x3F80), 1.0F);
    EXPECT_EQ(bfloat16ToFloat(0xC040), -3.0F);
    EXPECT_EQ(bfloat16ToFloat(0x0001), 0x1p-133F);
    EXPECT_EQ(bfloat16ToFloat(0x7F80), infinity);
    EXPECT_TRUE(std::signbit(bfloat16ToFloat(0x8000)));
    EXPECT_TRUE(std::isnan(bfloat16ToFloat(0x7FC0)));
}

}  // namespace
