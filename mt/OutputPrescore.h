#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mt/PackedMatrix.h"

namespace mt {

class Workers;

// The output layer of fp32 or fp16 weights for a search that wants only each row's best id
// (greedy). Every id is first estimated by an int8 copy of the layer, a quarter of fp32's bytes,
// and each estimate comes with a proven bound on how far the layer's own logit can lie from it:
//
//   |x·w − x̂·ŵ| ≤ ‖x‖·‖w − ŵ‖ + ‖x − x̂‖·‖ŵ‖   (x̂, ŵ: the int8 kernel's quantised x and w)
//
// plus the rounding of both kernels' float sums (γₙ·‖x‖·‖w‖ and the like). Only the ids whose
// upper bound reaches the best lower bound are scored again, by the layer's own kernel, so the
// best id and its logit are the whole layer's bit for bit. A row with more such ids than the
// cap, or with values that are not finite, reads the whole layer instead (the fallback).
class OutputPrescore {
public:
    static constexpr int64_t cap = 4096;

    struct Counts {
        int64_t rows = 0;
        int64_t fallbacks = 0;
        int64_t rescoredIds = 0;  // ids scored again on rows that did not fall back
    };

    // The int8 copy and each id's norms, from the layer as the kernels read it.
    static OutputPrescore build(const PackedMatrix& layer);
    // The same from parts kept elsewhere (converted weights read back): the int8 copy, each id's
    // ‖w − ŵ‖ and each id's ‖w‖, both rounded up. Throws std::invalid_argument on a mismatch.
    static OutputPrescore fromParts(PackedMatrix quantized, std::vector<float> residualNorms,
                                    std::vector<float> norms);

    // logits is [rows][layer.rows()]: each row's logit for every id that can be its best, the
    // whole layer's to the bit, and lowest() for the others; bannedId (pad) is never a candidate.
    // x is [rows][layer.cols()].
    void bestLogits(const float* x, int rows, const PackedMatrix& layer, const float* bias,
                    int32_t bannedId, float* logits, Workers* workers) const;

    const PackedMatrix& quantized() const { return quantized_; }
    const std::vector<float>& residualNorms() const { return residualNorms_; }
    const std::vector<float>& norms() const { return norms_; }
    Counts counts() const;

private:
    struct Tally {
        std::atomic<int64_t> rows{0};
        std::atomic<int64_t> fallbacks{0};
        std::atomic<int64_t> rescoredIds{0};
    };

    OutputPrescore(PackedMatrix quantized, std::vector<float> residualNorms,
                   std::vector<float> norms)
        : quantized_(std::move(quantized)),
          residualNorms_(std::move(residualNorms)),
          norms_(std::move(norms)) {}

    // One row's candidates scored exactly into its logits, which hold its estimates on entry;
    // false when the row must read the whole layer.
    bool scoreRow(const float* x, const PackedMatrix& layer, const float* bias, int32_t bannedId,
                  float* logits) const;

    PackedMatrix quantized_;
    std::vector<float> residualNorms_;
    std::vector<float> norms_;
    std::unique_ptr<Tally> tally_ = std::make_unique<Tally>();
};

}  // namespace mt
