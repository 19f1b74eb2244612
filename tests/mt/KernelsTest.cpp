#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "mt/Half.h"
#include "mt/Kernels.h"
#include "mt/PackedMatrix.h"
#include "mt/Workers.h"

namespace {

using mt::Isa;
using mt::Precision;
using mt::WeightMatrix;

// Weights stored in one precision, made directly rather than through PackedMatrix so that the
// rows can hold what a quantiser never writes: negative or zero scales next to non-zero values.
struct StoredWeights {
    Precision precision;
    int64_t rows;
    int64_t cols;
    std::vector<float> floats;
    std::vector<uint16_t> halves;
    std::vector<int8_t> quantized;
    std::vector<float> scales;
    std::vector<int32_t> rowSums;

    WeightMatrix view() const {
        const void* data = precision == Precision::f32 ? static_cast<const void*>(floats.data())
                           : precision == Precision::f16
                               ? static_cast<const void*>(halves.data())
                               : static_cast<const void*>(quantized.data());
        return {.precision = precision,
                .rows = rows,
                .cols = cols,
                .data = data,
                .scales = scales.data(),
                .rowSums = rowSums.data()};
    }

    // The exact value the kernel is meant to read at [row][col].
    double at(int64_t row, int64_t col) const {
        const auto index = static_cast<size_t>(row * cols + col);
        switch (precision) {
            case Precision::f32:
                return floats[index];
            case Precision::f16:
                return mt::halfToFloat(halves[index]);
            case Precision::i8:
                return static_cast<double>(quantized[index]) * scales[static_cast<size_t>(row)];
        }
        return 0.0;
    }
};

StoredWeights makeWeights(Precision precision, int64_t rows, int64_t cols, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-2.0F, 2.0F);
    std::uniform_int_distribution<int> level(-127, 127);
    StoredWeights w{.precision = precision, .rows = rows, .cols = cols};
    const auto size = static_cast<size_t>(rows * cols);
    for (size_t index = 0; index < size; ++index) {
        const float v = value(random);
        w.floats.push_back(v);
        w.halves.push_back(mt::floatToHalf(v));
        w.quantized.push_back(static_cast<int8_t>(level(random)));
    }
    for (int64_t r = 0; r < rows; ++r) {
        // Every third scale is negative and row 1 has scale zero over non-zero values.
        const float magnitude = 0.01F + 0.001F * static_cast<float>(r);
        w.scales.push_back(r == 1 ? 0.0F : (r % 3 == 2 ? -magnitude : magnitude));
    }
    if (rows > 2) {
        // A row whose int8 values are all zero, with a non-zero scale.
        std::fill_n(w.quantized.begin() + 2 * cols, cols, int8_t{0});
    }
    if (rows > 3) {
        // A row at the extremes, where an unsigned activation times -127 is largest.
        for (int64_t k = 0; k < cols; ++k) {
            w.quantized[static_cast<size_t>(3 * cols + k)] =
                static_cast<int8_t>(k % 2 == 0 ? -127 : 127);
        }
    }
    for (int64_t r = 0; r < rows; ++r) {
        const auto row = w.quantized.begin() + r * cols;
        w.rowSums.push_back(std::accumulate(row, row + cols, int32_t{0}));
    }
    return w;
}

struct Shape {
    int m;
    int64_t rows;
    int64_t cols;
};

// Row counts 1..8 (one chunk) and beyond (several), row and column counts off multiples of 8 and
// past the kernel's row blocks, a column count below one vector.
const Shape shapes[] = {{1, 13, 37}, {2, 9, 8},   {3, 17, 70},  {4, 5, 1},     {5, 33, 15},
                        {6, 7, 129}, {7, 19, 64}, {8, 21, 257}, {11, 10, 100}, {17, 40, 33}};

class KernelsTest : public testing::TestWithParam<std::tuple<Isa, Precision>> {
protected:
    void SetUp() override {
        if (!mt::isaSupported(isa())) {
            GTEST_SKIP() << "this CPU lacks " << mt::isaName(isa());
        }
    }

    Isa isa() const { return std::get<0>(GetParam()); }
    Precision precision() const { return std::get<1>(GetParam()); }

    // Compares y against a double-precision sum over the stored values. The bound is relative to
    // the sum of magnitudes, which is what float accumulation errs by.
    static void expectProduct(const std::vector<double>& x, int m, const StoredWeights& w,
                              const std::vector<int32_t>& ids, const float* bias,
                              const std::vector<float>& y) {
        const auto count = static_cast<int64_t>(ids.size());
        for (int i = 0; i < m; ++i) {
            for (int64_t j = 0; j < count; ++j) {
                const int64_t row = ids[static_cast<size_t>(j)];
                double sum = bias == nullptr ? 0.0 : bias[row];
                double magnitude = std::fabs(sum);
                for (int64_t k = 0; k < w.cols; ++k) {
                    const double term = x[static_cast<size_t>(i * w.cols + k)] * w.at(row, k);
                    sum += term;
                    magnitude += std::fabs(term);
                }
                const float actual = y[static_cast<size_t>(i * count + j)];
                ASSERT_NEAR(actual, sum, 1e-5 * magnitude + 1e-30)
                    << "x row " << i << ", output " << j << " (weight row " << row << ")";
            }
        }
    }
};

// The activations as a kernel multiplies them: int8 weights meet activations quantised per row
// to int8 with scale max|row| / 127.
std::vector<double> asMultiplied(const std::vector<float>& x, int m, int64_t cols,
                                 Precision precision) {
    std::vector<double> multiplied(x.begin(), x.end());
    if (precision != Precision::i8) {
        return multiplied;
    }
    for (int i = 0; i < m; ++i) {
        const auto row = x.begin() + i * cols;
        float maxAbs = 0.0F;
        std::for_each(row, row + cols, [&](float v) { maxAbs = std::max(maxAbs, std::fabs(v)); });
        const float scale = maxAbs / 127;
        for (int64_t k = 0; k < cols; ++k) {
            const auto index = static_cast<size_t>(i * cols + k);
            multiplied[index] = scale == 0 ? 0.0 : std::nearbyint(x[index] / scale) * scale;
        }
    }
    return multiplied;
}

// A product's inputs for one shape; bias is used or left null in turn.
struct Operands {
    StoredWeights w;
    std::vector<float> x;
    std::vector<float> bias;
};

Operands makeOperands(const Shape& shape, Precision precision, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-1.0F, 1.0F);
    Operands operands{.w = makeWeights(precision, shape.rows, shape.cols, random)};
    operands.x.resize(static_cast<size_t>(shape.m * shape.cols));
    operands.bias.resize(static_cast<size_t>(shape.rows));
    for (float& v : operands.x) {
        v = value(random);
    }
    for (float& v : operands.bias) {
        v = value(random);
    }
    if (shape.m >= 5) {
        // A zero row of activations quantises with scale zero.
        std::fill_n(operands.x.begin() + 4 * shape.cols, shape.cols, 0.0F);
    }
    return operands;
}

std::string describe(const Shape& shape) {
    return "m " + std::to_string(shape.m) + ", " + std::to_string(shape.rows) + "x" +
           std::to_string(shape.cols);
}

TEST_P(KernelsTest, AllRowsMatchANaiveSum) {
    std::mt19937 random(7);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(describe(shape));
        const Operands in = makeOperands(shape, precision(), random);
        std::vector<int32_t> all(static_cast<size_t>(shape.rows));
        std::iota(all.begin(), all.end(), 0);
        for (const float* bias : std::initializer_list<const float*>{nullptr, in.bias.data()}) {
            std::vector<float> y(static_cast<size_t>(shape.m * shape.rows), NAN);
            mt::multiplyRows(in.x.data(), shape.m, in.w.view(), bias, y.data(), isa());
            expectProduct(asMultiplied(in.x, shape.m, shape.cols, precision()), shape.m, in.w, all,
                          bias, y);
        }
    }
}

TEST_P(KernelsTest, SelectedRowsMatchANaiveSum) {
    std::mt19937 random(11);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(describe(shape));
        const Operands in = makeOperands(shape, precision(), random);
        // The last row, the first, a repeat, and a scattered order longer than a row block.
        const auto last = static_cast<int32_t>(shape.rows - 1);
        std::vector<int32_t> ids = {last, 0, last};
        for (int32_t j = 0; j < 20; ++j) {
            ids.push_back(static_cast<int32_t>((j * 7 + 3) % shape.rows));
        }
        for (const float* bias : std::initializer_list<const float*>{nullptr, in.bias.data()}) {
            std::vector<float> y(static_cast<size_t>(shape.m) * ids.size(), NAN);
            mt::multiplySelectedRows(in.x.data(), shape.m, in.w.view(), ids, bias, y.data(), isa());
            expectProduct(asMultiplied(in.x, shape.m, shape.cols, precision()), shape.m, in.w, ids,
                          bias, y);
        }
    }
}

// A product large enough to be shared among threads (millions of weights, as an output layer)
// gives each output as one thread would, the parts meeting where the output count is not a
// multiple of their granule.
TEST_P(KernelsTest, ThreadsShareAProductWithoutChangingIt) {
    std::mt19937 random(19);
    mt::Workers workers(4);
    for (const Shape& shape : {Shape{1, 8195, 512}, Shape{4, 2051, 1030}, Shape{17, 1000, 1100}}) {
        SCOPED_TRACE(describe(shape));
        const Operands in = makeOperands(shape, precision(), random);
        std::vector<float> alone(static_cast<size_t>(shape.m * shape.rows));
        std::vector<float> shared(alone.size(), NAN);
        mt::multiplyRows(in.x.data(), shape.m, in.w.view(), in.bias.data(), alone.data(), isa());
        mt::multiplyRows(in.x.data(), shape.m, in.w.view(), in.bias.data(), shared.data(), isa(),
                         &workers);
        EXPECT_EQ(shared, alone);
    }
}

class KernelsInt8Test : public testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!mt::isaSupported(GetParam())) {
            GTEST_SKIP() << "this CPU lacks " << mt::isaName(GetParam());
        }
    }
};

// Quantising the activations costs at most half a step per activation, so against the exact
// product with unquantised activations each output errs by at most max|x_i| / 254 · Σ|w|. The
// typical error matches the weights' own quantisation on plain activations and stays a few
// percent where outlier features, as transformer layers produce, stretch a row's scale.
TEST_P(KernelsInt8Test, QuantisedActivationsStayCloseToTheFloatProduct) {
    constexpr int m = 4;
    constexpr int64_t rows = 96;
    constexpr int64_t cols = 512;
    const struct {
        const char* name;
        float outlierFactor;  // every 50th feature is this much larger
        double typicalError;  // bound on the root-mean-square error relative to the outputs
    } profiles[] = {{"plain", 1.0F, 0.012}, {"outliers", 8.0F, 0.04}};
    std::mt19937 random(13);
    std::normal_distribution<float> normal(0.0F, 1.0F);
    std::vector<float> weights(static_cast<size_t>(rows * cols));
    for (float& v : weights) {
        v = 0.05F * normal(random);
    }
    const mt::PackedMatrix packed =
        mt::PackedMatrix::fromFloats(weights, rows, cols, Precision::i8);
    const WeightMatrix w = packed.view();
    const auto* q = static_cast<const int8_t*>(w.data);
    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.name);
        std::vector<float> x(static_cast<size_t>(m * cols));
        for (size_t k = 0; k < x.size(); ++k) {
            x[k] = normal(random) * (k % 50 == 7 ? profile.outlierFactor : 1.0F);
        }
        std::vector<float> y(static_cast<size_t>(m * rows));
        mt::multiplyRows(x.data(), m, w, nullptr, y.data(), GetParam());
        double squaredError = 0;
        double squaredOutput = 0;
        for (int i = 0; i < m; ++i) {
            const auto input = x.begin() + i * cols;
            double maxAbs = 0;
            std::for_each(input, input + cols,
                          [&](float v) { maxAbs = std::max<double>(maxAbs, std::fabs(v)); });
            for (int64_t r = 0; r < rows; ++r) {
                double exact = 0;
                double weightMagnitude = 0;
                for (int64_t k = 0; k < cols; ++k) {
                    const double weight = q[r * cols + k] * static_cast<double>(w.scales[r]);
                    exact += input[k] * weight;
                    weightMagnitude += std::fabs(weight);
                }
                const double error = y[static_cast<size_t>(i * rows + r)] - exact;
                ASSERT_LE(std::fabs(error), maxAbs / 254 * weightMagnitude * 1.001)
                    << "x row " << i << ", output " << r;
                squaredError += error * error;
                squaredOutput += exact * exact;
            }
        }
        EXPECT_LT(std::sqrt(squaredError / squaredOutput), profile.typicalError);
    }
}

// Integer sums are exact on every path, so the vector paths must give the portable path's
// outputs bit for bit, over long rows too, where a 32-bit lane holds the most.
TEST_P(KernelsInt8Test, EveryPathGivesThePortableOutputs) {
    std::mt19937 random(17);
    for (const Shape& shape :
         {Shape{1, 40, 2048}, Shape{4, 33, 512}, Shape{8, 17, 4099}, Shape{12, 9, 70}}) {
        SCOPED_TRACE(describe(shape));
        const Operands in = makeOperands(shape, Precision::i8, random);
        std::vector<float> expected(static_cast<size_t>(shape.m * shape.rows));
        std::vector<float> actual(expected.size(), NAN);
        mt::multiplyRows(in.x.data(), shape.m, in.w.view(), in.bias.data(), expected.data(),
                         Isa::portable);
        mt::multiplyRows(in.x.data(), shape.m, in.w.view(), in.bias.data(), actual.data(),
                         GetParam());
        EXPECT_EQ(actual, expected);
    }
}

const auto everyIsa = testing::Values(Isa::portable, Isa::avx2, Isa::avxVnni, Isa::avx512Vnni);

INSTANTIATE_TEST_SUITE_P(EveryPath, KernelsInt8Test, everyIsa,
                         [](const testing::TestParamInfo<Isa>& info) {
                             return std::string(mt::isaName(info.param));
                         });

std::string pathName(const testing::TestParamInfo<std::tuple<Isa, Precision>>& info) {
    const Precision precision = std::get<1>(info.param);
    const std::string precisionName = precision == Precision::f32   ? "f32"
                                      : precision == Precision::f16 ? "f16"
                                                                    : "i8";
    return std::string(mt::isaName(std::get<0>(info.param))) + "_" + precisionName;
}

INSTANTIATE_TEST_SUITE_P(EveryPath, KernelsTest,
                         testing::Combine(everyIsa, testing::Values(Precision::f32, Precision::f16,
                                                                    Precision::i8)),
                         pathName);

}  // namespace
