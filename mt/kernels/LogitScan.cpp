#include "mt/kernels/LogitScan.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#define TERVALA_AVX2 __attribute__((target("avx2,fma")))

namespace mt::kernels {

namespace {

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// The best ids kept so far; a logit joins while there is room or when it beats the last kept one,
// after any equal ones, so ties keep id order.
class BestIds {
public:
    explicit BestIds(std::span<ScoredId> best) : best_(best) {}

    float threshold() const {
        if (!full()) {
            return minusInfinity;
        }
        return best_[kept_ - 1].logit;
    }
    bool full() const { return kept_ == best_.size(); }

    void offer(float logit, int32_t id) {
        if (full() && !(logit > best_[kept_ - 1].logit)) {
            return;
        }
        const auto end = best_.begin() + static_cast<std::ptrdiff_t>(kept_);
        const auto place =
            std::upper_bound(best_.begin(), end, logit,
                             [](float value, const ScoredId& kept) { return value > kept.logit; });
        std::move_backward(place, full() ? end - 1 : end, full() ? end : end + 1);
        *place = {logit, id};
        kept_ = std::min(kept_ + 1, best_.size());
    }

private:
    std::span<ScoredId> best_;
    std::size_t kept_ = 0;
};

// exp on eight lanes (Cephes' expf: a degree-5 polynomial after taking out powers of two), good
// to about two ulp. Inputs below -87, and NaN (as -inf minus -inf gives), give e^-87 rather than
// less, which no sum of at least one notices, and keep 2^n a normal number.
TERVALA_AVX2 __m256 exp8(__m256 x) {
    // maxps returns its second operand where the first is NaN.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.0F)), _mm256_set1_ps(88.0F));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341F)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375F), x);
    x = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4F), x);
    __m256 y = _mm256_set1_ps(1.9875691500e-4F);
    for (const float c : {1.3981999507e-3F, 8.3334519073e-3F, 4.1665795894e-2F, 1.6666665459e-1F,
                          5.0000001201e-1F}) {
        y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(c));
    }
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(x, x), _mm256_add_ps(x, _mm256_set1_ps(1.0F)));
    const __m256i exponent =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
}

TERVALA_AVX2 float largestLane(__m256 v) {
    __m128 quad = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    quad = _mm_max_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_max_ss(quad, _mm_movehdup_ps(quad)));
}

// One lane per id modulo eight: a running largest and the sum of exp(logit - largest), rescaled
// only in the rare vectors that raise a lane's largest.
struct LaneSums {
    __m256 largest;
    __m256 sum;
};

TERVALA_AVX2 void addToLanes(LaneSums& lanes, __m256 v) {
    const __m256 raised = _mm256_max_ps(lanes.largest, v);
    if (_mm256_movemask_ps(_mm256_cmp_ps(v, lanes.largest, _CMP_GT_OQ)) != 0) {
        lanes.sum = _mm256_mul_ps(lanes.sum, exp8(_mm256_sub_ps(lanes.largest, raised)));
        lanes.largest = raised;
    }
    lanes.sum = _mm256_add_ps(lanes.sum, exp8(_mm256_sub_ps(v, lanes.largest)));
}

TERVALA_AVX2 LogitSummary summaryOf(const LaneSums& lanes) {
    const float largest = largestLane(lanes.largest);
    alignas(32) float sums[8];
    _mm256_store_ps(
        sums,
        _mm256_mul_ps(lanes.sum, exp8(_mm256_sub_ps(lanes.largest, _mm256_set1_ps(largest)))));
    double total = 0;
    for (const float sum : sums) {
        total += sum;
    }
    return {largest, static_cast<float>(std::log(total))};
}

}  // namespace

LogitSummary scanLogitsPortable(std::span<const float> logits, int32_t excludedId,
                                std::span<ScoredId> best, bool withLogSum) {
    BestIds kept(best);
    float largest = minusInfinity;
    for (std::size_t id = 0; id < logits.size(); ++id) {
        largest = std::max(largest, logits[id]);
        if (static_cast<int32_t>(id) != excludedId) {
            kept.offer(logits[id], static_cast<int32_t>(id));
        }
    }
    if (!withLogSum) {
        return {largest, 0.0F};
    }
    // A term below e^-88 cannot move a sum of at least 1; skipping it spares exp's slow path.
    double sum = 0;
    for (const float logit : logits) {
        if (logit - largest > -88.0F) {
            sum += static_cast<double>(std::exp(logit - largest));
        }
    }
    return {largest, static_cast<float>(std::log(sum))};
}

TERVALA_AVX2 LogitSummary scanLogitsAvx2(std::span<const float> logits, int32_t excludedId,
                                         std::span<ScoredId> best, bool withLogSum) {
    BestIds kept(best);
    LaneSums lanes{_mm256_set1_ps(minusInfinity), _mm256_setzero_ps()};
    __m256 largest = lanes.largest;
    const auto size = static_cast<int32_t>(logits.size());
    int32_t id = 0;
    for (; id + 8 <= size; id += 8) {
        const __m256 v = _mm256_loadu_ps(logits.data() + id);
        largest = _mm256_max_ps(largest, v);
        if (withLogSum) {
            addToLanes(lanes, v);
        }
        // Most vectors hold nothing better than the kept ids: one comparison rules them out.
        int mask =
            kept.full()
                ? _mm256_movemask_ps(_mm256_cmp_ps(v, _mm256_set1_ps(kept.threshold()), _CMP_GT_OQ))
                : 0xFF;
        for (; mask != 0; mask &= mask - 1) {
            const int32_t candidate = id + __builtin_ctz(static_cast<unsigned>(mask));
            if (candidate != excludedId) {
                kept.offer(logits[static_cast<std::size_t>(candidate)], candidate);
            }
        }
    }
    // The tail as a vector of its own, padded with logits that change nothing.
    alignas(32) float tail[8] = {minusInfinity, minusInfinity, minusInfinity, minusInfinity,
                                 minusInfinity, minusInfinity, minusInfinity, minusInfinity};
    std::copy(logits.begin() + id, logits.end(), tail);
    for (int32_t candidate = id; candidate < size; ++candidate) {
        if (candidate != excludedId) {
            kept.offer(logits[static_cast<std::size_t>(candidate)], candidate);
        }
    }
    const __m256 rest = _mm256_load_ps(tail);
    largest = _mm256_max_ps(largest, rest);
    if (!withLogSum) {
        return {largestLane(largest), 0.0F};
    }
    if (id < size) {
        addToLanes(lanes, rest);
    }
    return summaryOf(lanes);
}

}  // namespace mt::kernels
