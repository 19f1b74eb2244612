#pragma once

#include "mt/WeightMatrix.h"
#include "mt/kernels/Activations.h"
#include "mt/kernels/RowSelection.h"

namespace mt::kernels {

// y[i][j] = x[i]·W[rows.rowAt(j)] + bias[rows.rowAt(j)] for j in range, in plain C++, for any
// CPU.
void multiplyPortable(const Activations& x, const WeightMatrix& w, RowSelection rows,
                      OutputRange range, const float* bias, float* y);

}  // namespace mt::kernels
