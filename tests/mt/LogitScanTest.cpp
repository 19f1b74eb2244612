#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "mt/Kernels.h"

namespace {

using mt::Isa;
using mt::kernels::ScoredId;

class LogitScanTest : public testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!mt::isaSupported(GetParam())) {
            GTEST_SKIP() << "this CPU lacks " << mt::isaName(GetParam());
        }
    }
};

// Against a sort of every id and a sum in double: sizes below one vector, with a tail, and of a
// real vocabulary; ties (ids in order), the excluded id as the largest logit, k above the size.
TEST_P(LogitScanTest, FindsTheBestIdsAndTheNormaliserOfLogSoftmax) {
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0F, 4.0F);
    const struct {
        int size;
        int k;
        int excluded;
    } cases[] = {{3, 2, 1}, {5, 8, 4}, {8, 1, 7}, {37, 8, 0}, {1000, 8, 999}, {65001, 8, 65000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", k " + std::to_string(c.k));
        std::vector<float> logits(static_cast<size_t>(c.size));
        for (float& logit : logits) {
            // Rounded to halves, so many logits tie.
            logit = std::round(normal(random) * 2.0F) / 2.0F;
        }
        logits[static_cast<size_t>(c.excluded)] = 100.0F;
        std::vector<int> order(logits.size());
        std::iota(order.begin(), order.end(), 0);
        order.erase(order.begin() + c.excluded);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return logits[static_cast<size_t>(a)] > logits[static_cast<size_t>(b)];
        });
        const auto kept = std::min<size_t>(static_cast<size_t>(c.k), order.size());
        std::vector<ScoredId> best(kept);
        const mt::kernels::LogitSummary summary =
            mt::scanLogits(logits, c.excluded, best, true, GetParam());
        for (size_t rank = 0; rank < kept; ++rank) {
            EXPECT_EQ(best[rank].id, order[rank]) << "rank " << rank;
            EXPECT_EQ(best[rank].logit, logits[static_cast<size_t>(order[rank])]);
        }
        double sum = 0;
        for (const float logit : logits) {
            sum += std::exp(static_cast<double>(logit) - 100.0);
        }
        EXPECT_EQ(summary.largest, 100.0F);
        EXPECT_NEAR(summary.logSum, std::log(sum), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, LogitScanTest, testing::Values(Isa::portable, Isa::avx2),
                         [](const testing::TestParamInfo<Isa>& info) {
                             return std::string(mt::isaName(info.param));
                         });

}  // namespace
