#include "mt/FloatWeightSource.h"

#include <functional>
#include <numeric>

#include "mt/WeightFile.h"

namespace mt {

PackedMatrix FloatWeightSource::embedding(std::initializer_list<std::string> names, int64_t rows,
                                          int64_t cols) {
    return PackedMatrix::fromFloats(weights_.floats(names, {rows, cols}), rows, cols, precision_);
}

DenseWeights FloatWeightSource::dense(const std::string& prefix,
                                      std::initializer_list<const char*> projections, int64_t out,
                                      int64_t in) {
    if (projections.size() == 0) {
        return {PackedMatrix::fromFloats(weights_.floats({prefix + ".weight"}, {out, in}), out, in,
                                         precision_),
                weights_.floats({prefix + ".bias"}, {out})};
    }
    const auto part = out / static_cast<int64_t>(projections.size());
    std::vector<float> weight;
    std::vector<float> bias;
    for (const char* projection : projections) {
        const std::vector<float> w = weights_.floats({prefix + projection + ".weight"}, {part, in});
        const std::vector<float> b = weights_.floats({prefix + projection + ".bias"}, {part});
        weight.insert(weight.end(), w.begin(), w.end());
        bias.insert(bias.end(), b.begin(), b.end());
    }
    return {PackedMatrix::fromFloats(weight, out, in, precision_), std::move(bias)};
}

std::vector<float> FloatWeightSource::vector(const std::string& name,
                                             const std::vector<int64_t>& shape,
                                             bool zerosWhenMissing) {
    if (zerosWhenMissing && !weights_.contains(name)) {
        return std::vector<float>(static_cast<std::size_t>(
            std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies<>())));
    }
    return weights_.floats({name}, shape);
}

std::optional<OutputPrescore> FloatWeightSource::outputPrescore(const PackedMatrix& layer) {
    if (layer.precision() == Precision::i8) {
        return std::nullopt;
    }
    return OutputPrescore::build(layer);
}

}  // namespace mt
