#pragma once

#include "mt/WeightMatrix.h"
#include "mt/kernels/RowSelection.h"

namespace mt::kernels {

// y[i][j] = x[i]·W[rows.rowAt(j)] + bias[rows.rowAt(j)] in plain C++, for any CPU.
void multiplyPortable(const float* x, int m, const WeightMatrix& w, RowSelection rows,
                      const float* bias, float* y);

}  // namespace mt::kernels
