#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mt/PackedMatrix.h"

namespace mt {

// The output layer for a search that wants only each row's best id (greedy). A low-rank
// pre-score of every id, read from a small fp16 matrix, tells which ids can still be the best
// one: those whose pre-score plus a margin for what the low rank leaves out reaches the best
// exact logit found so far. Only their rows of the layer are read. A row with more such ids than
// the cap reads the whole layer instead (the fallback). The margin is `spread` standard
// deviations of the left-out part, modelled as a random direction, plus the int8 kernel's bound
// on its own error; it is not a proof, so the shortlist is an option, measured against the full
// layer (bench/mt/ShortlistBench).
class OutputShortlist {
public:
    struct Options {
        int rank = 32;
        float spread = 6.0F;
        int64_t cap = 4096;  // ids scored exactly before a row falls back to the whole layer
    };

    // How often rows fell back, since the shortlist was built.
    struct Counts {
        int64_t rows = 0;
        int64_t fallbacks = 0;
        int64_t scoredIds = 0;  // exact logits computed on rows that did not fall back
    };

    // From the layer as the kernels read it; bias is the layer's, bannedId (pad) never wins.
    static OutputShortlist build(const PackedMatrix& layer, std::span<const float> bias,
                                 int32_t bannedId, const Options& options);

    // logits is [rows][layer.rows]: each row's exact logit for every id that can be its best,
    // lowest() for the others, or the whole row where it fell back. x is [rows][layer.cols].
    void bestLogits(const float* x, int rows, const PackedMatrix& layer, const float* bias,
                    float* logits) const;

    Counts counts() const;

private:
    struct Tally {
        std::atomic<int64_t> rows{0};
        std::atomic<int64_t> fallbacks{0};
        std::atomic<int64_t> scoredIds{0};
    };

    OutputShortlist(const Options& options, int rank, PackedMatrix projected)
        : options_(options), rank_(rank), projected_(std::move(projected)) {}

    // One row's exact candidates, written into its logits; false when more than the cap remain.
    // inBasis is x in the basis; logits holds the row's pre-scores on entry.
    bool scoreRow(const float* x, const float* inBasis, const PackedMatrix& layer,
                  const float* bias, float* logits) const;

    Options options_;
    int rank_;
    PackedMatrix projected_;            // [ids][rank]: each id's row in the basis, fp16
    std::vector<float> basis_;          // [rank][width], orthonormal
    std::vector<float> preBias_;        // the layer's bias, lowest() for the banned id
    std::vector<float> residualNorms_;  // per id: the norm of what the basis leaves out
    std::vector<float> absoluteSums_;   // per id: sum of |weight|, for the int8 kernel's error
    std::unique_ptr<Tally> tally_ = std::make_unique<Tally>();
};

}  // namespace mt
