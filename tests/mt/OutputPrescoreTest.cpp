#include "mt/OutputPrescore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "MtGolden.h"
#include "mt/Kernels.h"
#include "mt/Search.h"

namespace mt {
namespace {

constexpr int64_t ids = 4001;
constexpr int64_t width = 96;
constexpr int banned = 5;

// Isotropic random rows, the case no low-rank summary can predict, with a bias of the products'
// order. The second row of x lies along id 7, which id 9 repeats (an exact tie, which the lower
// id wins) and ids 10 to 40 follow within less than the int8 copy's error, so that only the
// bound tells them apart. The banned id's row is the first row of x scaled up, so that it would
// win that row if it were allowed.
struct Layer {
    std::vector<float> weights;
    std::vector<float> bias;
    std::vector<float> x;  // four rows, the last one not finite
    static constexpr int rows = 4;
};

Layer randomLayer() {
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    Layer layer;
    layer.weights.resize(static_cast<std::size_t>(ids * width));
    std::generate(layer.weights.begin(), layer.weights.end(), [&] { return normal(random); });
    layer.bias.resize(static_cast<std::size_t>(ids));
    std::generate(layer.bias.begin(), layer.bias.end(), [&] { return 3.0F * normal(random); });
    layer.x.resize(static_cast<std::size_t>(Layer::rows * width));
    std::generate(layer.x.begin(), layer.x.end(), [&] { return normal(random); });
    std::copy_n(layer.weights.begin() + 7 * width, width, layer.weights.begin() + 9 * width);
    layer.bias[9] = layer.bias[7];
    for (std::size_t id = 10; id <= 40; ++id) {
        for (std::size_t c = 0; c < width; ++c) {
            layer.weights[id * width + c] = layer.weights[7 * width + c] + 0.002F * normal(random);
        }
        layer.bias[id] = layer.bias[7] + 0.002F * normal(random);
    }
    for (int64_t c = 0; c < width; ++c) {
        layer.weights[static_cast<std::size_t>(banned * width + c)] = 3.0F * layer.x[c];
        // The second row lies along id 7, so 7 and its twin 9 tie for its best.
        layer.x[static_cast<std::size_t>(width + c)] = 2.0F * layer.weights[7 * width + c];
    }
    layer.x[static_cast<std::size_t>(3 * width)] = std::numeric_limits<float>::quiet_NaN();
    return layer;
}

int bestAllowed(const float* row) {
    int best = banned == 0 ? 1 : 0;
    for (int id = 0; id < ids; ++id) {
        if (id != banned && row[id] > row[best]) {
            best = id;
        }
    }
    return best;
}

// The estimate's bound is a proof, so each row's best id and its logit are the whole layer's to
// the bit, on every path, while only a few ids are scored again.
TEST(OutputPrescoreTest, EachRowsBestIdAndItsLogitAreTheWholeLayersToTheBit) {
    const Layer layer = randomLayer();
    for (const Precision precision : {Precision::f32, Precision::f16}) {
        SCOPED_TRACE("precision " + std::to_string(static_cast<int>(precision)));
        const PackedMatrix packed = PackedMatrix::fromFloats(layer.weights, ids, width, precision);
        const OutputPrescore prescore = OutputPrescore::build(packed);
        std::vector<float> whole(Layer::rows * ids);
        multiplyRows(layer.x.data(), Layer::rows, packed.view(), layer.bias.data(), whole.data());
        std::vector<float> best(whole.size());
        prescore.bestLogits(layer.x.data(), Layer::rows, packed, layer.bias.data(), banned,
                            best.data(), nullptr);
        for (int r = 0; r < Layer::rows - 1; ++r) {
            const float* expected = whole.data() + r * ids;
            const float* actual = best.data() + r * ids;
            const int id = bestAllowed(expected);
            EXPECT_EQ(bestAllowed(actual), id) << "row " << r;
            EXPECT_EQ(actual[id], expected[id]) << "row " << r;
        }
        EXPECT_EQ(best[banned], std::numeric_limits<float>::lowest());
        const OutputPrescore::Counts counts = prescore.counts();
        EXPECT_EQ(counts.rows, Layer::rows);
        EXPECT_EQ(counts.fallbacks, 1) << "the row that is not finite reads the whole layer";
        // Row 1's 33 near-ties and a few of the others'.
        EXPECT_LT(counts.rescoredIds, 100);
    }
}

// Greedy search finds the whole layer's ids with the prescore, which beam search never uses.
TEST(OutputPrescoreTest, GreedySearchFindsTheIdsOfTheWholeLayer) {
    for (const char* name : {"tiny", "tiny-relu"}) {
        SCOPED_TRACE(name);
        EngineOptions options{.precision = Precision::f32, .loopGuard = false};
        const Engine prescored = testing::fixtureEngine(testing::dataDir() / name, options);
        options.outputPrescore = false;
        const Engine whole = testing::fixtureEngine(testing::dataDir() / name, options);
        ASSERT_FALSE(whole.model().outputPrescore());
        std::vector<std::vector<int32_t>> sources;
        const nlohmann::json golden = testing::golden(name);
        for (const auto& goldenCase : golden["cases"]) {
            sources.push_back(goldenCase["source_ids"].get<std::vector<int32_t>>());
        }
        const SearchOptions search{.beamSize = 1, .loopGuard = false};
        const auto expected = mt::search(whole.model(), sources, search);
        const auto actual = mt::search(prescored.model(), sources, search);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            EXPECT_EQ(actual[i].ids, expected[i].ids) << "line " << i;
        }
        EXPECT_GT(prescored.model().outputPrescore()->counts().rows, 0);
    }
}

}  // namespace
}  // namespace mt
