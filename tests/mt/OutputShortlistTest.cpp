#include "mt/OutputShortlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "MtGolden.h"
#include "mt/Kernels.h"
#include "mt/Search.h"

namespace mt {
namespace {

constexpr float lowest = std::numeric_limits<float>::lowest();

// A random output layer shaped like a small real one: a few strong directions over noise, and a
// bias of the same order as the products, so that neither alone decides the best id.
struct Layer {
    static constexpr int64_t ids = 3001;
    static constexpr int64_t width = 64;
    std::vector<float> weights;
    std::vector<float> bias;
    std::vector<float> x;  // three rows
};

Layer randomLayer() {
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    Layer layer;
    std::vector<float> directions(static_cast<std::size_t>(4 * Layer::width));
    std::generate(directions.begin(), directions.end(), [&] { return normal(random); });
    for (int64_t id = 0; id < Layer::ids; ++id) {
        std::vector<float> mix(4);
        std::generate(mix.begin(), mix.end(), [&] { return normal(random); });
        for (int64_t c = 0; c < Layer::width; ++c) {
            float value = 0.05F * normal(random);
            for (std::size_t k = 0; k < mix.size(); ++k) {
                value += 0.1F * mix[k] * directions[k * Layer::width + static_cast<std::size_t>(c)];
            }
            layer.weights.push_back(value);
        }
        layer.bias.push_back(normal(random));
    }
    layer.x.resize(static_cast<std::size_t>(3 * Layer::width));
    std::generate(layer.x.begin(), layer.x.end(), [&] { return normal(random); });
    return layer;
}

int bestAllowed(const float* row, int64_t ids, int banned) {
    int best = banned == 0 ? 1 : 0;
    for (int id = 0; id < ids; ++id) {
        if (id != banned && row[id] > row[best]) {
            best = id;
        }
    }
    return best;
}

TEST(OutputShortlistTest, EachRowsBestIdAndItsLogitAreTheWholeLayers) {
    const Layer layer = randomLayer();
    constexpr int banned = 5;
    struct Case {
        Precision precision;
        int64_t cap;
        bool fallsBack;
    };
    for (const Case& c : {Case{Precision::f32, 1000, false}, Case{Precision::f16, 1000, false},
                          Case{Precision::i8, 1000, false}, Case{Precision::i8, 0, true}}) {
        SCOPED_TRACE("precision " + std::to_string(static_cast<int>(c.precision)) + ", cap " +
                     std::to_string(c.cap));
        const PackedMatrix packed =
            PackedMatrix::fromFloats(layer.weights, Layer::ids, Layer::width, c.precision);
        const OutputShortlist shortlist =
            OutputShortlist::build(packed, layer.bias, banned, {.rank = 16, .cap = c.cap});
        std::vector<float> whole(3 * Layer::ids);
        multiplyRows(layer.x.data(), 3, packed.view(), layer.bias.data(), whole.data());
        std::vector<float> best(whole.size());
        shortlist.bestLogits(layer.x.data(), 3, packed, layer.bias.data(), best.data());
        for (int r = 0; r < 3; ++r) {
            const float* expected = whole.data() + r * Layer::ids;
            const float* actual = best.data() + r * Layer::ids;
            const int id = bestAllowed(expected, Layer::ids, banned);
            EXPECT_EQ(bestAllowed(actual, Layer::ids, banned), id);
            EXPECT_NEAR(actual[id], expected[id], 1e-5F);
            const auto skipped = std::count(actual, actual + Layer::ids, lowest);
            EXPECT_EQ(skipped == 0, c.fallsBack) << skipped << " ids skipped";
        }
        const OutputShortlist::Counts counts = shortlist.counts();
        EXPECT_EQ(counts.rows, 3);
        EXPECT_EQ(counts.fallbacks, c.fallsBack ? 3 : 0);
    }
}

TEST(OutputShortlistTest, GreedySearchFindsTheIdsOfTheWholeLayerAndBeamSearchIsUntouched) {
    for (const char* name : {"tiny", "tiny-relu"}) {
        for (const Precision precision : {Precision::f32, Precision::i8}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(static_cast<int>(precision)));
            EngineOptions options{.precision = precision, .loopGuard = false};
            const Engine whole = testing::fixtureEngine(testing::dataDir() / name, options);
            options.outputShortlist = true;
            const Engine shortlisted = testing::fixtureEngine(testing::dataDir() / name, options);
            const nlohmann::json golden = testing::golden(name);
            std::vector<std::vector<int32_t>> sources;
            for (const auto& goldenCase : golden["cases"]) {
                sources.push_back(goldenCase["source_ids"].get<std::vector<int32_t>>());
            }
            for (const int beams : {1, 4}) {
                const SearchOptions search{.beamSize = beams, .loopGuard = false};
                const auto expected = mt::search(whole.model(), sources, search);
                const auto actual = mt::search(shortlisted.model(), sources, search);
                for (std::size_t i = 0; i < sources.size(); ++i) {
                    EXPECT_EQ(actual[i].ids, expected[i].ids) << "line " << i << ", beam " << beams;
                }
            }
            EXPECT_GT(shortlisted.model().outputShortlist()->counts().rows, 0);
        }
    }
}

}  // namespace
}  // namespace mt
