#pragma once

#include "mt/WeightMatrix.h"
#include "mt/kernels/Activations.h"
#include "mt/kernels/RowSelection.h"

namespace mt::kernels {

// The same product as multiplyPortable with AVX2+FMA+F16C; call it only where the CPU has them.
void multiplyAvx2(const Activations& x, const WeightMatrix& w, RowSelection rows, OutputRange range,
                  const float* bias, float* y);

}  // namespace mt::kernels
