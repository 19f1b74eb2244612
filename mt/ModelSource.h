#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "mt/DenseWeights.h"
#include "mt/OutputPrescore.h"
#include "mt/PackedMatrix.h"

namespace mt {

// Where Model takes its weights from, asked in one fixed order: converted from a weight file's
// floats, or read back from converted weights. Each call throws ModelError when the weights are
// not there or not of the asked shape.
class ModelSource {
public:
    ModelSource() = default;
    ModelSource(const ModelSource&) = delete;
    ModelSource& operator=(const ModelSource&) = delete;
    virtual ~ModelSource() = default;

    // An embedding table, [rows][cols], under the first of `names` there is.
    virtual PackedMatrix embedding(std::initializer_list<std::string> names, int64_t rows,
                                   int64_t cols) = 0;
    // A dense layer [out][in]: the named projections of `prefix` stacked in order (q, k, v), or
    // the layer `prefix` itself when there are none.
    virtual DenseWeights dense(const std::string& prefix,
                               std::initializer_list<const char*> projections, int64_t out,
                               int64_t in) = 0;
    // A vector of floats (a norm's gamma or beta, the logits' bias); zeros when the name is
    // missing and missing is allowed, as Hugging Face does for final_logits_bias.
    virtual std::vector<float> vector(const std::string& name, const std::vector<int64_t>& shape,
                                      bool zerosWhenMissing) = 0;
    // The int8 estimate of an output layer of fp32 or fp16 weights (greedy search's), asked for
    // right after the layer itself; none for int8 weights.
    virtual std::optional<OutputPrescore> outputPrescore(const PackedMatrix& layer) = 0;

protected:
    ModelSource(ModelSource&&) = default;
    ModelSource& operator=(ModelSource&&) = default;
};

}  // namespace mt
