#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "mt/WeightMatrix.h"

namespace mt {

// y[m][n] = sum_k x[m][k] * W[n][k] (+ bias[n]) for the decoder's small row counts. The decoder is
// bound by memory bandwidth, so each weight row is streamed once for all m rows (eight at a time;
// more rows go in chunks over weights that are still in cache).

enum class Isa { portable, avx2 };  // avx2 means AVX2+FMA+F16C

// The best path the CPU has; TERVALA_MT_ISA=portable in the environment forces the portable path.
Isa activeIsa();
bool isaSupported(Isa isa);
std::string_view isaName(Isa isa);

// x is [m][w.cols], y is [m][w.rows]; bias may be null. Any m >= 1 works. An isa the CPU does not
// support falls back to the portable path.
//
// Int8 weights multiply activations quantised per row to int8 (scale max|x_i| / 127), summed
// exactly in integers: each output errs from x·W by at most max|x_i| / 254 · sum_k |W[n][k]|,
// about as much as the weights' own quantisation, and never depends on the other rows. Rows up to
// about a million columns are exact; longer ones would wrap the vector path's 32-bit sums.
void multiplyRows(const float* x, int m, const WeightMatrix& w, const float* bias, float* y,
                  Isa isa = activeIsa());

// The same over a subset of weight rows (a shortlist of target ids), repeats allowed:
// y[m][j] = x[m]·W[ids[j]] + bias[ids[j]], y is [m][ids.size()]. Every id must be in [0, w.rows).
void multiplySelectedRows(const float* x, int m, const WeightMatrix& w,
                          std::span<const int32_t> ids, const float* bias, float* y,
                          Isa isa = activeIsa());

}  // namespace mt
