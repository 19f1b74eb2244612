#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "mt/Half.h"
#include "mt/PackedMatrix.h"

namespace {

using mt::PackedMatrix;
using mt::Precision;

TEST(PackedMatrix, KeepsFloatsAndNarrowsHalves) {
    const std::vector<float> values = {1.0F, -0.5F, 1.0F + 0x1p-11F, 70000.0F, 0.1F, 3.0F};
    const PackedMatrix f32 = PackedMatrix::fromFloats(values, 2, 3, Precision::f32);
    const mt::WeightMatrix f32View = f32.view();
    EXPECT_EQ(f32View.precision, Precision::f32);
    EXPECT_EQ(f32View.rows, 2);
    EXPECT_EQ(f32View.cols, 3);
    EXPECT_EQ(std::vector<float>(static_cast<const float*>(f32View.data),
                                 static_cast<const float*>(f32View.data) + 6),
              values);

    const PackedMatrix f16 = PackedMatrix::fromFloats(values, 3, 2, Precision::f16);
    const mt::WeightMatrix f16View = f16.view();
    EXPECT_EQ(f16View.rows, 3);
    const auto* halves = static_cast<const uint16_t*>(f16View.data);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(halves[i], mt::floatToHalf(values[i])) << i;
    }
}

TEST(PackedMatrix, QuantizesEachRowByItsLargestMagnitude) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {
        0.5F,  -1.27F, 0.0F,  0.004F,  // negative extreme
        0.0F,  0.0F,   0.0F,  0.0F,    // zero row
        2.54F, 1.0F,   -1.0F, 0.032F,  // positive extreme, rounding halfway-ish values
        inf,   NAN,    1.0F,  -inf,    // damaged values saturate or become zero
    };
    const PackedMatrix matrix = PackedMatrix::fromFloats(values, 4, 4, Precision::i8);
    const mt::WeightMatrix view = matrix.view();
    ASSERT_EQ(view.precision, Precision::i8);
    const auto* q = static_cast<const int8_t*>(view.data);
    EXPECT_FLOAT_EQ(view.scales[0], 0.01F);
    EXPECT_EQ(std::vector<int>(q, q + 4), (std::vector<int>{50, -127, 0, 0}));
    EXPECT_EQ(view.scales[1], 0.0F);
    EXPECT_EQ(std::vector<int>(q + 4, q + 8), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(view.scales[2], 0.02F);
    EXPECT_EQ(std::vector<int>(q + 8, q + 12), (std::vector<int>{127, 50, -50, 2}));
    EXPECT_FLOAT_EQ(view.scales[3], 1.0F / 127);
    EXPECT_EQ(std::vector<int>(q + 12, q + 16), (std::vector<int>{127, 0, 127, -127}));
}

// An embedding lookup reads a row back as floats: the values the kernels multiply by, taken from
// that row and scaled by that row's own scale.
TEST(PackedMatrix, ReadsARowBackAsTheKernelsSeeIt) {
    const std::vector<float> values = {0.1F, -2.0F, 0.3F,  4.0F, 5.0F,  // larger scale
                                       0.5F, -1.0F, 0.25F, 0.0F, 1.0F / 3,
                                       9.0F, 9.0F,  9.0F,  9.0F, 9.0F};
    const std::vector<float> middle(values.begin() + 5, values.begin() + 10);
    for (const Precision precision : {Precision::f32, Precision::f16, Precision::i8}) {
        const PackedMatrix matrix = PackedMatrix::fromFloats(values, 3, 5, precision);
        const mt::WeightMatrix view = matrix.view();
        std::vector<float> expected;
        for (size_t c = 0; c < middle.size(); ++c) {
            switch (precision) {
                case Precision::f32:
                    expected.push_back(middle[c]);
                    break;
                case Precision::f16:
                    expected.push_back(mt::halfToFloat(mt::floatToHalf(middle[c])));
                    break;
                case Precision::i8:
                    expected.push_back(
                        static_cast<float>(static_cast<const int8_t*>(view.data)[5 + c]) *
                        view.scales[1]);
                    break;
            }
        }
        std::vector<float> row(middle.size());
        matrix.readRow(1, row.data());
        EXPECT_EQ(row, expected) << static_cast<int>(precision);
    }
}

TEST(PackedMatrix, Int8ErrorIsAtMostHalfAStep) {
    std::mt19937 random(3);
    std::normal_distribution<float> value(0.0F, 1.0F);
    constexpr int64_t rows = 16;
    constexpr int64_t cols = 61;
    std::vector<float> values(rows * cols);
    for (float& v : values) {
        v = value(random);
    }
    const PackedMatrix matrix = PackedMatrix::fromFloats(values, rows, cols, Precision::i8);
    const mt::WeightMatrix view = matrix.view();
    const auto* q = static_cast<const int8_t*>(view.data);
    for (int64_t r = 0; r < rows; ++r) {
        const float scale = view.scales[r];
        for (int64_t c = 0; c < cols; ++c) {
            const auto index = static_cast<size_t>(r * cols + c);
            ASSERT_LE(std::fabs(static_cast<float>(q[index]) * scale - values[index]),
                      scale * 0.5F * (1 + 1e-5F))
                << r << "," << c;
        }
    }
}

TEST(PackedMatrix, RefusesValuesThatDoNotFitTheShape) {
    const std::vector<float> values(6, 1.0F);
    EXPECT_THROW(PackedMatrix::fromFloats(values, 2, 4, Precision::f32), std::invalid_argument);
    EXPECT_THROW(PackedMatrix::fromFloats(values, -2, -3, Precision::i8), std::invalid_argument);
    EXPECT_THROW(
        PackedMatrix::fromFloats(values, std::numeric_limits<int64_t>::max(), 2, Precision::f16),
        std::invalid_argument);
    EXPECT_EQ(PackedMatrix::fromFloats({}, 0, 5, Precision::i8).rows(), 0);
}

}  // namespace
