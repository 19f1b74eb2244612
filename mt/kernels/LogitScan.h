#pragma once

#include <cstdint>
#include <span>

namespace mt::kernels {

struct ScoredId {
    float logit;
    int32_t id;
};

// What a decoding step needs from one row of logits, read in one pass: the best ids and, when
// asked, what log-softmax subtracts, log Σ exp(logit) = largest + logSum.
struct LogitSummary {
    float largest;
    float logSum;  // log Σ exp(logit - largest); 0 when not asked for
};

// Fills best (kept sorted, highest first, ties in id order) with the row's best best.size() ids,
// leaving out excludedId, and returns the row's summary; the sum runs over every id, the excluded
// one too, as log-softmax does before a banned id is masked.
LogitSummary scanLogitsPortable(std::span<const float> logits, int32_t excludedId,
                                std::span<ScoredId> best, bool withLogSum);
LogitSummary scanLogitsAvx2(std::span<const float> logits, int32_t excludedId,
                            std::span<ScoredId> best, bool withLogSum);

}  // namespace mt::kernels
