#include <gtest/gtest.h>

#include "MtGolden.h"
#include "mt/LoopGuard.h"
#include "mt/Search.h"

namespace mt {
namespace {

std::vector<std::vector<int32_t>> goldenSources(const nlohmann::json& cases) {
    std::vector<std::vector<int32_t>> sources;
    for (const auto& goldenCase : cases) {
        sources.push_back(goldenCase["source_ids"].get<std::vector<int32_t>>());
    }
    return sources;
}

TEST(SearchTest, GreedyAndBeamFourFindTheReferenceHypotheses) {
    for (const char* name : {"tiny", "tiny-relu"}) {
        const Engine engine =
            testing::fixtureEngine(testing::dataDir() / name, testing::goldenOptions(1));
        const nlohmann::json cases = testing::golden(name)["cases"];
        const auto sources = goldenSources(cases);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(std::string(name) + ": " + cases[i]["text"].get<std::string>());
            const Hypothesis greedy =
                search(engine.model(), {sources[i]}, {.beamSize = 1, .loopGuard = false}).front();
            const Hypothesis beam =
                search(engine.model(), {sources[i]}, {.beamSize = 4, .loopGuard = false}).front();
            EXPECT_EQ(greedy.ids, cases[i]["greedy_ids"].get<std::vector<int32_t>>());
            EXPECT_EQ(beam.ids, cases[i]["beam_ids"].get<std::vector<int32_t>>());
            EXPECT_NEAR(beam.score, cases[i]["beam_score"].get<float>(), 1e-4);
        }
    }
}

TEST(SearchTest, EveryHypothesisEndsWithinTheLimitAndNeverHoldsPad) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const auto sources = goldenSources(testing::golden("tiny")["cases"]);
    const int32_t pad = engine.model().config().padId;
    for (const int beams : {1, 2, 4}) {
        SCOPED_TRACE(beams);
        const auto results =
            search(engine.model(), sources, {.beamSize = beams, .loopGuard = false});
        for (std::size_t i = 0; i < sources.size(); ++i) {
            ASSERT_FALSE(results[i].ids.empty());
            EXPECT_EQ(results[i].ids.back(), 0);
            EXPECT_LE(
                results[i].ids.size(),
                static_cast<std::size_t>(maxOutputLength(static_cast<int>(sources[i].size()))));
            EXPECT_EQ(std::count(results[i].ids.begin(), results[i].ids.end(), pad), 0);
        }
    }
}

TEST(SearchTest, BeamOfOneIsGreedy) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    const auto results =
        search(engine.model(), goldenSources(cases), {.beamSize = 1, .loopGuard = false});
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].ids, cases[i]["greedy_ids"].get<std::vector<int32_t>>());
    }
}

TEST(SearchTest, ABatchOfLinesEqualsEachLineAlone) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json golden = testing::golden("tiny");
    std::vector<std::vector<int32_t>> batch;
    for (const auto& text : golden["batch"]) {
        batch.push_back(engine.sourceIds(text.get<std::string>()));
    }
    for (const int beams : {1, 4}) {
        SCOPED_TRACE(beams);
        const SearchOptions options{.beamSize = beams, .loopGuard = false};
        const auto together = search(engine.model(), batch, options);
        ASSERT_EQ(together.size(), batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Hypothesis alone = search(engine.model(), {batch[i]}, options).front();
            EXPECT_EQ(together[i].ids, alone.ids);
            EXPECT_NEAR(together[i].score, alone.score, 1e-5);
        }
    }
}

TEST(SearchTest, LoopGuardSpotsShortSequencesRepeatedMoreThanFourTimes) {
    const std::vector<std::pair<std::vector<int32_t>, bool>> cases = {
        {{7, 7, 7, 7}, false},
        {{7, 7, 7, 7, 7}, true},
        {{3, 7, 7, 7, 7, 7}, true},
        {{1, 2, 1, 2, 1, 2, 1, 2}, false},
        {{1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, true},
        {{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, true},
        {{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}, false},
        {{7, 7, 7, 7, 7, 8}, false},
        {{}, false},
    };
    for (const auto& [ids, loops] : cases) {
        EXPECT_EQ(repeatsInALoop(ids), loops) << ::testing::PrintToString(ids);
    }
}

TEST(SearchTest, LoopGuardEndsAHypothesisThatRepeats) {
    const Engine engine =
        testing::fixtureEngine(testing::dataDir() / "tiny", testing::goldenOptions(1));
    const nlohmann::json cases = testing::golden("tiny")["cases"];
    const auto sources = goldenSources(cases);
    int stopped = 0;
    for (const int beams : {1, 4}) {
        const auto guarded =
            search(engine.model(), sources, {.beamSize = beams, .loopGuard = true});
        for (std::size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(cases[i]["text"].get<std::string>() + " beams " + std::to_string(beams));
            std::vector<int32_t> body = guarded[i].ids;
            body.pop_back();
            // Stopped at the fifth repeat: the hypothesis without its </s> ends in the loop,
            // and no earlier prefix did.
            for (std::size_t length = 1; length < body.size(); ++length) {
                EXPECT_FALSE(repeatsInALoop(std::span(body).first(length)));
            }
            const auto unguarded = beams == 1 ? cases[i]["greedy_ids"] : cases[i]["beam_ids"];
            if (repeatsInALoop(body)) {
                ++stopped;
            } else {
                EXPECT_EQ(guarded[i].ids, unguarded.get<std::vector<int32_t>>());
            }
        }
    }
    EXPECT_GT(stopped, 0) << "the fixture's looping cases no longer loop";
}

}  // namespace
}  // namespace mt
