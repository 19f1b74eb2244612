/*
 * Approximates every id's logit in a small basis, then computes exact logits only for ids that can
 * still win. build makes two passes over the layer: one finds the basis from a Gram matrix of
 * sampled rows, the other projects each row and records what the basis loses of it. bestLogits
 * projects x into the same basis, writes pre-scores into the caller's logits, and scoreRow turns
 * them into exact logits or asks for the whole layer. The basis and per-id norms belong to one
 * layer, so bestLogits must get the layer that build read.
 */
#include "mt/OutputShortlist.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "mt/Kernels.h"
#include "mt/RowRescoring.h"

namespace mt {

namespace {

// Stands in a row's logits for an id that was not scored exactly, and in preBias_ for the banned
// id.
constexpr float lowest = std::numeric_limits<float>::lowest();
// Rows read at a time while building, so the dequantised layer is never all in memory.
constexpr int64_t chunkRows = 1024;
// About this many rows estimate the layer's main directions.
constexpr int64_t sampledRows = 4096;
constexpr int iterations = 16;
// The best pre-scores scored exactly first: the best of them is the bar the others must reach.
constexpr std::size_t probes = 8;

// Rows first, first + stride, ... of the layer as floats, at most chunkRows of them.
int64_t readRows(const PackedMatrix& layer, int64_t first, int64_t stride,
                 std::vector<float>& chunk) {
    // Fewer than chunkRows come back only at the layer's end: 2500 rows at stride 1 give 1024,
    // 1024 and then 452. chunk must have room for chunkRows rows.
    int64_t count = 0;
    for (int64_t r = first; r < layer.rows() && count < chunkRows; r += stride, ++count) {
        layer.readRow(r, chunk.data() + count * layer.cols());
    }
    return count;
}

// The layer's Gram matrix Σ wᵀw over a sample of its rows, [width][width].
std::vector<float> sampledGram(const PackedMatrix& layer) {
    const auto width = static_cast<int>(layer.cols());
    // The division rounds down, so at least sampledRows rows are read when the layer has that
    // many: 50000 rows give stride 12 and 4167 rows. A layer with fewer than 8192 rows is read
    // whole.
    const int64_t stride = std::max<int64_t>(1, layer.rows() / sampledRows);
    std::vector<float> gram(static_cast<std::size_t>(width) * width);
    std::vector<float> chunk(static_cast<std::size_t>(chunkRows * width));
    for (int64_t first = 0; first < layer.rows(); first += chunkRows * stride) {
        const auto count = static_cast<int>(readRows(layer, first, stride, chunk));
        // The last 1.0F adds each chunk's product to gram, which starts at zero.
        cblas_sgemm(CblasRowMajor, CblasTrans, CblasNoTrans, width, width, count, 1.0F,
                    chunk.data(), width, chunk.data(), width, 1.0F, gram.data(), width);
    }
    return gram;
}

// Makes the rows of basis ([rank][width]) orthonormal, in order (modified Gram-Schmidt).
void orthonormalize(std::vector<float>& basis, int rank, int width) {
    for (int i = 0; i < rank; ++i) {
        float* row = basis.data() + static_cast<std::ptrdiff_t>(i) * width;
        for (int j = 0; j < i; ++j) {
            const float* done = basis.data() + static_cast<std::ptrdiff_t>(j) * width;
            // The dot product is taken from the row as already reduced by the earlier directions,
            // which loses less to rounding than using the original row.
            const float dot = cblas_sdot(width, row, 1, done, 1);
            cblas_saxpy(width, -dot, done, 1, row, 1);
        }
        const float norm = cblas_snrm2(width, row, 1);
        // A row with nothing left becomes zero instead of being divided by zero; it then adds
        // nothing to a projection.
        cblas_sscal(width, norm > 0 ? 1.0F / norm : 0.0F, row, 1);
    }
}

// The rank directions along which the layer's rows vary most (subspace iteration on the Gram
// matrix), [rank][width]. Any orthonormal basis keeps the margin honest; a better one only
// narrows it.
std::vector<float> mainDirections(const PackedMatrix& layer, int rank) {
    const auto width = static_cast<int>(layer.cols());
    const std::vector<float> gram = sampledGram(layer);
    // The fixed seed gives each build the same starting basis.
    std::mt19937 random(1);
    std::normal_distribution<float> normal;
    std::vector<float> basis(static_cast<std::size_t>(rank) * width);
    std::generate(basis.begin(), basis.end(), [&] { return normal(random); });
    orthonormalize(basis, rank, width);
    std::vector<float> next(basis.size());
    // Each product with the Gram matrix stretches a direction by its eigenvalue, so one twice as
    // strong as another gains a factor of 2^16 = 65536 over 16 rounds. Without orthonormalising in
    // every round, all the rows would turn towards the strongest direction.
    for (int i = 0; i < iterations; ++i) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rank, width, width, 1.0F,
                    basis.data(), width, gram.data(), width, 0.0F, next.data(), width);
        basis.swap(next);
        orthonormalize(basis, rank, width);
    }
    return basis;
}

// The ids of the few highest values, highest first.
std::vector<int32_t> bestIds(const float* values, int64_t count) {
    std::vector<int32_t> best;
    const auto below = [values](float value, int32_t id) { return value > values[id]; };
    for (int32_t id = 0; id < count; ++id) {
        // best is sorted from high to low, so its back is the value to beat once it is full. An
        // equal value does not displace it, and upper_bound puts ties after earlier ids, so the
        // lower id comes first.
        if (best.size() == probes && !(values[id] > values[best.back()])) {
            continue;
        }
        if (best.size() == probes) {
            best.pop_back();
        }
        best.insert(std::upper_bound(best.begin(), best.end(), values[id], below), id);
    }
    return best;
}

}  // namespace

OutputShortlist OutputShortlist::build(const PackedMatrix& layer, std::span<const float> bias,
                                       int32_t bannedId, const Options& options) {
    const auto width = static_cast<int>(layer.cols());
    // The basis spans at most half the width; with width 512, a rank of 400 becomes 256. rank_
    // keeps the clamped value, while options_ keeps the requested one.
    const int rank = std::clamp(options.rank, 1, std::max(1, width / 2));
    std::vector<float> basis = mainDirections(layer, rank);
    std::vector<float> projected(static_cast<std::size_t>(layer.rows() * rank));
    std::vector<float> residualNorms(static_cast<std::size_t>(layer.rows()));
    std::vector<float> absoluteSums(residualNorms.size());
    std::vector<float> chunk(static_cast<std::size_t>(chunkRows * width));
    for (int64_t first = 0; first < layer.rows(); first += chunkRows) {
        const auto count = static_cast<int>(readRows(layer, first, 1, chunk));
        float* rowsInBasis = projected.data() + first * rank;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, rank, width, 1.0F, chunk.data(),
                    width, basis.data(), width, 0.0F, rowsInBasis, rank);
        for (int i = 0; i < count; ++i) {
            const float* row = chunk.data() + static_cast<std::ptrdiff_t>(i) * width;
            const float kept =
                cblas_snrm2(rank, rowsInBasis + static_cast<std::ptrdiff_t>(i) * rank, 1);
            const float whole = cblas_snrm2(width, row, 1);
            const auto id = static_cast<std::size_t>(first + i);
            // The basis is orthonormal, so by Pythagoras a row of norm 5 with 4 inside the basis
            // leaves 3 outside. Rounding can make the difference slightly negative, and the max
            // keeps sqrt from returning NaN.
            residualNorms[id] = std::sqrt(std::max(0.0F, whole * whole - kept * kept));
            absoluteSums[id] = cblas_sasum(width, row, 1);
        }
    }
    OutputShortlist shortlist(
        options, rank, PackedMatrix::fromFloats(projected, layer.rows(), rank, Precision::f16));
    shortlist.basis_ = std::move(basis);
    shortlist.preBias_.assign(bias.begin(), bias.end());
    // The lowest bias pushes the id down the pre-scores and is also the mark scoreRow looks for
    // when it sets the bar. An id outside the layer, such as -1, bans nothing.
    if (bannedId >= 0 && bannedId < layer.rows()) {
        shortlist.preBias_[static_cast<std::size_t>(bannedId)] = lowest;
    }
    shortlist.residualNorms_ = std::move(residualNorms);
    shortlist.absoluteSums_ = std::move(absoluteSums);
    return shortlist;
}

void OutputShortlist::bestLogits(const float* x, int rows, const PackedMatrix& layer,
                                 const float* bias, float* logits) const {
    const auto width = static_cast<int>(layer.cols());
    const int64_t ids = layer.rows();
    std::vector<float> inBasis(static_cast<std::size_t>(rows) * rank_);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, rank_, width, 1.0F, x, width,
                basis_.data(), width, 0.0F, inBasis.data(), rank_);
    // The pre-scores land where the logits go; each row's then give way to its exact logits.
    multiplyRows(inBasis.data(), rows, projected_.view(), preBias_.data(), logits);
    // A row for which scoreRow returns false still holds pre-scores, so the second callback must
    // overwrite it with the whole layer's logits. That callback uses the real bias, not preBias_.
    const int64_t fallbacks = rescoreRows(
        x, rows, width, ids, logits,
        [&](int r, const float* row) {
            return scoreRow(row, inBasis.data() + static_cast<std::ptrdiff_t>(r) * rank_, layer,
                            bias, logits + r * ids);
        },
        [&](const float* wholeX, int wholeRows, float* wholeLogits) {
            multiplyRows(wholeX, wholeRows, layer.view(), bias, wholeLogits);
        });
    tally_->rows += rows;
    tally_->fallbacks += fallbacks;
}

bool OutputShortlist::scoreRow(const float* x, const float* inBasis, const PackedMatrix& layer,
                               const float* bias, float* logits) const {
    const auto width = static_cast<int>(layer.cols());
    const int64_t ids = layer.rows();
    const float whole = cblas_snrm2(width, x, 1);
    const float kept = cblas_snrm2(rank_, inBasis, 1);
    // The dot product of two vectors at random angles in d dimensions has standard deviation
    // ‖a‖·‖b‖ / √d. With width 512, rank 32 and 10 of x's norm left out, spread is 6 · 10 / √480 ≈
    // 2.74, so an id whose residual norm is 2 gets a margin of 5.5.
    const float spread = options_.spread * std::sqrt(std::max(0.0F, whole * whole - kept * kept)) /
                         std::sqrt(static_cast<float>(std::max(1, width - rank_)));
    // The int8 kernel errs by at most max|x| / 254 · Σ|w| (Kernels.h).
    const float kernelError =
        layer.precision() == Precision::i8 ? std::abs(x[cblas_isamax(width, x, 1)]) / 254.0F : 0.0F;

    // The best few pre-scores, scored exactly, set the bar every other id must reach.
    const std::vector<int32_t> probed = bestIds(logits, ids);
    std::vector<float> probedLogits(probed.size());
    multiplySelectedRows(x, 1, layer.view(), probed, bias, probedLogits.data());
    float bar = lowest;
    for (std::size_t i = 0; i < probed.size(); ++i) {
        // The banned id may be among the probes, and its exact logit must not raise the bar
        // against ids that are allowed to win.
        if (preBias_[static_cast<std::size_t>(probed[i])] != lowest) {
            bar = std::max(bar, probedLogits[i]);
        }
    }
    std::vector<int32_t> candidates;
    for (int32_t id = 0; id < ids; ++id) {
        const auto i = static_cast<std::size_t>(id);
        if (logits[id] + spread * residualNorms_[i] + kernelError * absoluteSums_[i] >= bar) {
            // The candidate after the cap ends the row early, before any pre-score has been
            // overwritten.
            if (static_cast<int64_t>(candidates.size()) == options_.cap) {
                return false;
            }
            candidates.push_back(id);
        }
    }
    std::vector<float> exact(candidates.size());
    multiplySelectedRows(x, 1, layer.view(), candidates, bias, exact.data());
    // The pre-scores may be cleared only now, after the candidate loop has read them all.
    std::fill_n(logits, ids, lowest);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        logits[candidates[i]] = exact[i];
    }
    for (std::size_t i = 0; i < probed.size(); ++i) {
        logits[probed[i]] = probedLogits[i];
    }
    // An id that is both probe and candidate was computed twice and counts twice: 8 probes that
    // are all among 20 candidates add 28.
    tally_->scoredIds += static_cast<int64_t>(candidates.size() + probed.size());
    return true;
}

OutputShortlist::Counts OutputShortlist::counts() const {
    // The three counters are loaded one after another, so a call made while rows are being scored
    // may mix older and newer totals.
    return {.rows = tally_->rows, .fallbacks = tally_->fallbacks, .scoredIds = tally_->scoredIds};
}

}  // namespace mt
