#pragma once

#include <vector>

#include "mt/PackedMatrix.h"

namespace mt {

// One dense layer: its [out][in] weights in the chosen precision and its fp32 bias.
struct DenseWeights {
    PackedMatrix weight;
    std::vector<float> bias;
};

}  // namespace mt
