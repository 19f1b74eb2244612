#include "mt/kernels/Avx2Kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "mt/Half.h"

// Only these functions use the wider instructions, so the rest of the build runs on any x86-64
// and the choice is made at run time.
#define TERVALA_TILE_TARGET __attribute__((target("avx2,fma,f16c")))

namespace mt::kernels {

namespace {

TERVALA_TILE_TARGET float horizontalSum(__m256 v) {
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_movehdup_ps(pair)));
}

// What each precision does with one step of a row: load (and widen) the weights once, then
// multiply them into an accumulator per row of x; scalar products finish the tail.
template <class WeightElement>
struct FloatProduct {
    using Element = WeightElement;
    using Input = float;
    using Accumulator = __m256;
    using Loaded = __m256;
    using Sum = float;
    static constexpr int step = 8;

    TERVALA_TILE_TARGET static Accumulator zero() { return _mm256_setzero_ps(); }
    TERVALA_TILE_TARGET static Accumulator multiplyAdd(Accumulator acc, const float* x, Loaded w) {
        return _mm256_fmadd_ps(_mm256_loadu_ps(x), w, acc);
    }
    TERVALA_TILE_TARGET static float reduce(Accumulator acc) { return horizontalSum(acc); }
    static float scale(const WeightMatrix& /*w*/, int64_t /*row*/) { return 1.0F; }
    static float total(float sum, const WeightMatrix& /*w*/, int64_t /*row*/) { return sum; }
};

// Weight rows per tile: enough independent accumulators to hide the latency for small m, while
// rows × m accumulators plus the loaded weights stay within the sixteen registers. Fp32 weights
// take more rows in flight where the registers allow, which keeps the memory busier; fp16's and
// int8's conversions need those registers.
constexpr int narrowTileRows(int m) {
    if (m <= 2) {
        return 4;
    }
    return m <= 4 ? 2 : 1;
}

struct F32Product : FloatProduct<float> {
    TERVALA_TILE_TARGET static Loaded load(const float* p) { return _mm256_loadu_ps(p); }
    static float product(float x, float w) { return x * w; }
    static constexpr int tileRows(int m) {
        if (m == 1) {
            return 8;
        }
        return m == 4 ? 3 : narrowTileRows(m);  // a beam of four: twelve accumulators
    }
};

struct F16Product : FloatProduct<uint16_t> {
    TERVALA_TILE_TARGET static Loaded load(const uint16_t* p) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static float product(float x, uint16_t w) { return x * halfToFloat(w); }
    static constexpr int tileRows(int m) { return narrowTileRows(m); }
};

// Int8 weights times int8 activations: vpmaddubsw wants one unsigned operand, so it gets |w| and
// the activation takes w's sign. With activations in [-127, 127] a pair sum stays below 2^15,
// and a row's total fits the 32-bit lanes for rows of up to 133,000 columns.
struct I8Product {
    using Element = int8_t;
    using Input = int8_t;
    using Accumulator = __m256i;
    using Sum = int64_t;
    struct Loaded {
        __m256i weights;
        __m256i magnitudes;
    };
    static constexpr int step = 32;

    TERVALA_TILE_TARGET static Accumulator zero() { return _mm256_setzero_si256(); }
    TERVALA_TILE_TARGET static Loaded load(const int8_t* p) {
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return {.weights = weights, .magnitudes = _mm256_abs_epi8(weights)};
    }
    TERVALA_TILE_TARGET static Accumulator multiplyAdd(Accumulator acc, const int8_t* x, Loaded w) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
        const __m256i pairs =
            _mm256_maddubs_epi16(w.magnitudes, _mm256_sign_epi8(input, w.weights));
        return _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)));
    }
    TERVALA_TILE_TARGET static int64_t reduce(Accumulator acc) {
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        return _mm_cvtsi128_si32(_mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1)));
    }
    static int64_t product(int8_t x, int8_t w) { return int64_t{x} * w; }
    static float scale(const WeightMatrix& w, int64_t row) { return w.scales[row]; }
    static float total(int64_t sum, const WeightMatrix& /*w*/, int64_t /*row*/) {
        return static_cast<float>(sum);
    }
    static constexpr int tileRows(int m) { return narrowTileRows(m); }
};

#include "mt/kernels/TileLoops.h"

}  // namespace

void multiplyAvx2(const Activations& x, const WeightMatrix& w, RowSelection rows, OutputRange range,
                  const float* bias, float* y) {
    switch (w.precision) {
        case Precision::f32:
            multiplyAs<F32Product>(x.floats, nullptr, x.m, w, rows, range, bias, y);
            break;
        case Precision::f16:
            multiplyAs<F16Product>(x.floats, nullptr, x.m, w, rows, range, bias, y);
            break;
        case Precision::i8:
            multiplyAs<I8Product>(x.quantized, x.scales, x.m, w, rows, range, bias, y);
            break;
    }
}

}  // namespace mt::kernels
