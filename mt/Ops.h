#pragma once

#include <cstdint>

#include "mt/ModelConfig.h"

// The small numeric steps of the transformer, shared by the encoder and the decoder.
namespace mt::ops {

// y[m][n] = x[m][k] · w[n][k] + bias[n] through OpenBLAS, for the encoder's many-row products;
// bias may be null.
void multiplyTransposed(const float* x, int m, int k, const float* w, int n, const float* bias,
                        float* y);

// x = LayerNorm(x + residual) row by row, with the epsilon Marian uses (1e-5).
void addAndNormalize(float* x, const float* residual, int rows, int width, const float* gamma,
                     const float* beta);

void activate(float* values, int64_t count, ModelConfig::Activation activation);

// In place over n scores; returns nothing because the caller owns the row.
void softmax(float* scores, int n);

// Adds the sinusoidal position: sin in the first half of the row, cos in the second.
void addPosition(float* row, int width, int64_t position);

}  // namespace mt::ops
