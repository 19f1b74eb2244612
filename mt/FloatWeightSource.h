#pragma once

#include "mt/ModelSource.h"
#include "mt/Precision.h"

namespace mt {

class WeightFile;

// A model's weights read as floats from its weight file, under MarianMTModel's state-dict names,
// and packed into the chosen precision.
class FloatWeightSource : public ModelSource {
public:
    FloatWeightSource(const WeightFile& weights, Precision precision)
        : weights_(weights), precision_(precision) {}

    PackedMatrix embedding(std::initializer_list<std::string> names, int64_t rows,
                           int64_t cols) override;
    DenseWeights dense(const std::string& prefix, std::initializer_list<const char*> projections,
                       int64_t out, int64_t in) override;
    std::vector<float> vector(const std::string& name, const std::vector<int64_t>& shape,
                              bool zerosWhenMissing) override;
    std::optional<OutputPrescore> outputPrescore(const PackedMatrix& layer) override;

private:
    const WeightFile& weights_;
    Precision precision_;
};

}  // namespace mt
