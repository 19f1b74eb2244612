#pragma once

#include <cstdint>

#include "mt/WeightMatrix.h"
#include "mt/kernels/Activations.h"
#include "mt/kernels/RowSelection.h"

namespace mt::kernels {

// Int8 weights only, with their row sums, and activations shifted to unsigned: the same sums as
// the other paths, exactly. Call each only where the CPU has its instructions (AVX-VNNI, or
// AVX-512 F+BW+VNNI), and only for rows of at most vnniMaxColumns, beyond which a 32-bit lane
// could wrap.
constexpr int64_t vnniMaxColumns = 65536;

void multiplyAvxVnni(const Activations& x, const WeightMatrix& w, RowSelection rows,
                     OutputRange range, const float* bias, float* y);
void multiplyAvx512Vnni(const Activations& x, const WeightMatrix& w, RowSelection rows,
                        OutputRange range, const float* bias, float* y);

}  // namespace mt::kernels
