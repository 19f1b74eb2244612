#include "mt/kernels/VnniKernels.h"

// GCC 12's AVX-512 intrinsics pass an undefined vector (a self-initialised variable) as their
// unused operand, which its own flow analysis then reports as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

// vpdpbusd multiplies unsigned bytes by signed ones and sums each four into a 32-bit lane, in one
// instruction where AVX2 needs three. The activations arrive shifted by +128 into [1, 255], so
// each sum holds 128·Σw too, which the weight row's precomputed sum takes back out exactly.
// Both widths share the product below; each is compiled for its own instructions.

namespace mt::kernels {

namespace {

template <int VectorBytes>
struct VnniProduct {
    using Element = int8_t;
    using Input = uint8_t;
    using Sum = int64_t;
    static constexpr int step = VectorBytes;

    static int64_t product(uint8_t x, int8_t w) { return int64_t{x} * w; }
    static float scale(const WeightMatrix& w, int64_t row) { return w.scales[row]; }
    static float total(int64_t sum, const WeightMatrix& w, int64_t row) {
        return static_cast<float>(sum - int64_t{128} * w.rowSums[row]);
    }
};

}  // namespace

namespace avxvnni {
namespace {

#define TERVALA_TILE_TARGET __attribute__((target("avx2,fma,f16c,avxvnni")))

struct Product : VnniProduct<32> {
    using Accumulator = __m256i;
    using Loaded = __m256i;

    TERVALA_TILE_TARGET static Accumulator zero() { return _mm256_setzero_si256(); }
    TERVALA_TILE_TARGET static Loaded load(const int8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    TERVALA_TILE_TARGET static Accumulator multiplyAdd(Accumulator acc, const uint8_t* x,
                                                       Loaded w) {
        return _mm256_dpbusd_avx_epi32(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                                       w);
    }
    // Every partial total of the lanes fits 32 bits for rows of up to vnniMaxColumns.
    TERVALA_TILE_TARGET static int64_t reduce(Accumulator acc) {
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        return _mm_cvtsi128_si32(_mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1)));
    }
    // Sixteen registers: rows × m accumulators, the loaded weights and one input.
    static constexpr int tileRows(int m) {
        if (m == 1) {
            return 8;
        }
        if (m == 2) {
            return 4;
        }
        return m <= 4 ? 3 : 1;
    }
};

#include "mt/kernels/TileLoops.h"

#undef TERVALA_TILE_TARGET

}  // namespace
}  // namespace avxvnni

namespace avx512vnni {
namespace {

#define TERVALA_TILE_TARGET __attribute__((target("avx2,fma,f16c,avx512f,avx512bw,avx512vnni")))

struct Product : VnniProduct<64> {
    using Accumulator = __m512i;
    using Loaded = __m512i;

    TERVALA_TILE_TARGET static Accumulator zero() { return _mm512_setzero_si512(); }
    TERVALA_TILE_TARGET static Loaded load(const int8_t* p) { return _mm512_loadu_si512(p); }
    TERVALA_TILE_TARGET static Accumulator multiplyAdd(Accumulator acc, const uint8_t* x,
                                                       Loaded w) {
        return _mm512_dpbusd_epi32(acc, _mm512_loadu_si512(x), w);
    }
    // Every partial total of the lanes fits 32 bits for rows of up to vnniMaxColumns.
    TERVALA_TILE_TARGET static int64_t reduce(Accumulator acc) {
        return _mm512_reduce_add_epi32(acc);
    }
    // Thirty-two registers: room for twice the accumulators of the narrow path.
    static constexpr int tileRows(int m) {
        if (m <= 2) {
            return 8;
        }
        return m <= 4 ? 4 : 2;
    }
};

#include "mt/kernels/TileLoops.h"

#undef TERVALA_TILE_TARGET

}  // namespace
}  // namespace avx512vnni

void multiplyAvxVnni(const Activations& x, const WeightMatrix& w, RowSelection rows,
                     OutputRange range, const float* bias, float* y) {
    avxvnni::multiplyAs<avxvnni::Product>(x.shifted, x.scales, x.m, w, rows, range, bias, y);
}

void multiplyAvx512Vnni(const Activations& x, const WeightMatrix& w, RowSelection rows,
                        OutputRange range, const float* bias, float* y) {
    avx512vnni::multiplyAs<avx512vnni::Product>(x.shifted, x.scales, x.m, w, rows, range, bias, y);
}

}  // namespace mt::kernels
