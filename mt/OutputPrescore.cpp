#include "mt/OutputPrescore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

#include "mt/Kernels.h"
#include "mt/RowRescoring.h"
#include "mt/kernels/Quantize.h"

namespace mt {

namespace {

constexpr float lowest = std::numeric_limits<float>::lowest();

// A double rounded up to the next float, so a norm kept as a float never understates.
float roundedUp(double value) {
    const auto rounded = static_cast<float>(value);
    return static_cast<double>(rounded) >= value
               ? rounded
               : std::nextafter(rounded, std::numeric_limits<float>::infinity());
}

// ‖a − scale·q‖ and ‖a‖ in double, where scale·q is exact.
struct RowNorms {
    double residual = 0;
    double whole = 0;
};

RowNorms rowNorms(std::span<const float> a, std::span<const int8_t> q, float scale) {
    double residual = 0;
    double whole = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double value = a[i];
        const double left = value - static_cast<double>(scale) * q[i];
        residual += left * left;
        whole += value * value;
    }
    return {std::sqrt(residual), std::sqrt(whole)};
}

// The relative rounding of a float sum of `terms` products, γₙ = n·u / (1 − n·u), doubled to
// cover both kernels' sums, their scaling and bias, and the bound's own arithmetic.
double roundingFactor(int64_t terms) {
    const double unit = std::ldexp(1.0, -24);
    const auto n = static_cast<double>(terms + 16);
    return 2.0 * n * unit / (1.0 - n * unit);
}

}  // namespace

OutputPrescore OutputPrescore::build(const PackedMatrix& layer) {
    const WeightMatrix view = layer.view();
    const auto size = static_cast<std::size_t>(view.rows * view.cols);
    std::vector<float> widened;
    if (view.precision != Precision::f32) {
        widened.resize(size);
        for (int64_t r = 0; r < view.rows; ++r) {
            layer.readRow(r, widened.data() + r * view.cols);
        }
    }
    const std::span<const float> values =
        view.precision == Precision::f32 ? std::span(static_cast<const float*>(view.data), size)
                                         : std::span<const float>(widened);
    PackedMatrix quantized = PackedMatrix::fromFloats(values, view.rows, view.cols, Precision::i8);
    const WeightMatrix copy = quantized.view();
    const auto cols = static_cast<std::size_t>(view.cols);
    std::vector<float> residualNorms(static_cast<std::size_t>(view.rows));
    std::vector<float> norms(residualNorms.size());
    for (std::size_t r = 0; r < residualNorms.size(); ++r) {
        const RowNorms row = rowNorms(
            values.subspan(r * cols, cols),
            std::span(static_cast<const int8_t*>(copy.data) + r * cols, cols), copy.scales[r]);
        residualNorms[r] = roundedUp(row.residual);
        norms[r] = roundedUp(row.whole);
    }
    return {std::move(quantized), std::move(residualNorms), std::move(norms)};
}

OutputPrescore OutputPrescore::fromParts(PackedMatrix quantized, std::vector<float> residualNorms,
                                         std::vector<float> norms) {
    const auto rows = static_cast<std::size_t>(quantized.rows());
    if (quantized.precision() != Precision::i8 || residualNorms.size() != rows ||
        norms.size() != rows) {
        throw std::invalid_argument("output prescore parts do not match");
    }
    return {std::move(quantized), std::move(residualNorms), std::move(norms)};
}

void OutputPrescore::bestLogits(const float* x, int rows, const PackedMatrix& layer,
                                const float* bias, int32_t bannedId, float* logits,
                                Workers* workers) const {
    const int64_t ids = layer.rows();
    const int64_t width = layer.cols();
    // The estimates land where the logits go; each row's then give way to its exact logits.
    multiplyRows(x, rows, quantized_.view(), bias, logits, activeIsa(), workers);
    const int64_t fallbacks = rescoreRows(
        x, rows, width, ids, logits,
        [&](int r, const float* row) {
            return scoreRow(row, layer, bias, bannedId, logits + r * ids);
        },
        [&](const float* wholeX, int wholeRows, float* wholeLogits) {
            multiplyRows(wholeX, wholeRows, layer.view(), bias, wholeLogits, activeIsa(), workers);
        });
    tally_->rows += rows;
    tally_->fallbacks += fallbacks;
}

bool OutputPrescore::scoreRow(const float* x, const PackedMatrix& layer, const float* bias,
                              int32_t bannedId, float* logits) const {
    const int64_t ids = layer.rows();
    const auto width = static_cast<std::size_t>(layer.cols());
    // x̂ exactly as the int8 kernel quantises x.
    thread_local std::vector<int8_t> quantizedX;
    quantizedX.resize(width);
    const std::span<const float> row(x, width);
    const float scale = kernels::quantizeRow(row, quantizedX);
    const RowNorms norms = rowNorms(row, quantizedX, scale);
    if (!std::isfinite(norms.whole)) {
        return false;
    }
    const double rounding = roundingFactor(layer.cols());
    const double hatNorm = norms.whole + norms.residual;
    // margin(id) = perResidual·‖w − ŵ‖ + perNorm·‖w‖ + rounding·(2|bias| + |estimate|) + tiny;
    // the last factor of each covers the float arithmetic of the margin itself.
    const double slack = 1.0 + 1e-5;
    const auto perResidual =
        static_cast<float>((norms.whole + norms.residual + rounding * hatNorm) * slack);
    const auto perNorm =
        static_cast<float>((norms.residual + rounding * (norms.whole + hatNorm)) * slack);
    const auto perValue = static_cast<float>(rounding * slack);
    const float tiny = static_cast<float>(width + 16) * FLT_MIN;
    const auto margin = [&](int64_t id) {
        const auto i = static_cast<std::size_t>(id);
        const float offset = bias == nullptr ? 0.0F : std::abs(bias[id]);
        return perResidual * residualNorms_[i] + perNorm * norms_[i] +
               perValue * (2.0F * offset + std::abs(logits[id])) + tiny;
    };
    float bar = lowest;
    for (int64_t id = 0; id < ids; ++id) {
        if (!std::isfinite(logits[id])) {
            return false;
        }
        if (id != bannedId) {
            bar = std::max(bar, logits[id] - margin(id));
        }
    }
    thread_local std::vector<int32_t> candidates;
    candidates.clear();
    for (int64_t id = 0; id < ids; ++id) {
        if (id != bannedId && logits[id] + margin(id) >= bar) {
            if (static_cast<int64_t>(candidates.size()) == cap) {
                return false;
            }
            candidates.push_back(static_cast<int32_t>(id));
        }
    }
    thread_local std::vector<float> exact;
    exact.resize(candidates.size());
    multiplySelectedRows(x, 1, layer.view(), candidates, bias, exact.data());
    std::fill_n(logits, ids, lowest);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        logits[candidates[i]] = exact[i];
    }
    tally_->rescoredIds += static_cast<int64_t>(candidates.size());
    return true;
}

OutputPrescore::Counts OutputPrescore::counts() const {
    return {
        .rows = tally_->rows, .fallbacks = tally_->fallbacks, .rescoredIds = tally_->rescoredIds};
}

}  // namespace mt
