#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "mt/WeightMatrix.h"
#include "mt/kernels/LogitScan.h"

namespace mt {

class Workers;

// y[m][n] = sum_k x[m][k] * W[n][k] (+ bias[n]) for the decoder's small row counts. The decoder is
// bound by memory bandwidth, so each weight row is streamed once for all m rows (eight at a time;
// more rows go in chunks over weights that are still in cache).

// avx2 means AVX2+FMA+F16C; the VNNI paths add vpdpbusd for int8 weights (AVX-VNNI on 256 bits,
// or AVX-512 F+BW+VNNI on 512) and use avx2 for the other precisions.
enum class Isa { portable, avx2, avxVnni, avx512Vnni };

// The best path the CPU has, chosen once. TERVALA_MT_ISA=<name> in the environment forces a
// path the CPU has (portable, avx2, avxvnni, avx512vnni).
Isa activeIsa();
bool isaSupported(Isa isa);
std::string_view isaName(Isa isa);

// x is [m][w.cols], y is [m][w.rows]; bias may be null. Any m >= 1 works. An isa the CPU does not
// support falls back to the portable path, a VNNI one without row sums (or with rows too long for
// its 32-bit lanes) to avx2. With workers, the outputs are shared among their threads when the
// product is large enough to pay for waking them.
//
// Int8 weights multiply activations quantised per row to int8 (scale max|x_i| / 127), summed
// exactly in integers, so every path gives the same result: each output errs from x·W by at most
// max|x_i| / 254 · sum_k |W[n][k]|, about as much as the weights' own quantisation, and never
// depends on the other rows.
void multiplyRows(const float* x, int m, const WeightMatrix& w, const float* bias, float* y,
                  Isa isa = activeIsa(), Workers* workers = nullptr);

// The same over a subset of weight rows (a shortlist of target ids), repeats allowed:
// y[m][j] = x[m]·W[ids[j]] + bias[ids[j]], y is [m][ids.size()]. Every id must be in [0, w.rows).
void multiplySelectedRows(const float* x, int m, const WeightMatrix& w,
                          std::span<const int32_t> ids, const float* bias, float* y,
                          Isa isa = activeIsa(), Workers* workers = nullptr);

// One pass over a row of logits: its best best.size() ids but excludedId, highest first with ties
// in id order, and, when withLogSum, what log-softmax subtracts (over every id).
kernels::LogitSummary scanLogits(std::span<const float> logits, int32_t excludedId,
                                 std::span<kernels::ScoredId> best, bool withLogSum,
                                 Isa isa = activeIsa());

}  // namespace mt
