#include "mt/kernels/Avx2Kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "mt/Half.h"
#include "mt/kernels/QuantizedRows.h"

// Only these functions use the wider instructions, so the rest of the build runs on any x86-64
// and the choice is made at run time.
#define TERVALA_AVX2 __attribute__((target("avx2,fma,f16c")))

namespace mt::kernels {

namespace {

constexpr int maxChunkRows = 8;
// Weight rows handled per pass over the row chunks of x; for m > 8 they are still in cache when
// the next chunk reads them.
constexpr int64_t rowBlock = 16;

TERVALA_AVX2 float horizontalSum(__m256 v) {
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
    static constexpr int step = 8;

    TERVALA_AVX2 static Accumulator zero() { return _mm256_setzero_ps(); }
    TERVALA_AVX2 static Accumulator multiplyAdd(Accumulator acc, const float* x, Loaded w) {
        return _mm256_fmadd_ps(_mm256_loadu_ps(x), w, acc);
    }
    TERVALA_AVX2 static float reduce(Accumulator acc) { return horizontalSum(acc); }
};

struct F32Product : FloatProduct<float> {
    TERVALA_AVX2 static Loaded load(const float* p) { return _mm256_loadu_ps(p); }
    static float product(float x, float w) { return x * w; }
    static float scale(const WeightMatrix& /*w*/, int64_t /*row*/) { return 1.0F; }
};

struct F16Product : FloatProduct<uint16_t> {
    TERVALA_AVX2 static Loaded load(const uint16_t* p) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static float product(float x, uint16_t w) { return x * halfToFloat(w); }
    static float scale(const WeightMatrix& /*w*/, int64_t /*row*/) { return 1.0F; }
};

// Int8 weights times int8 activations: vpmaddubsw wants one unsigned operand, so it gets |w| and
// the activation takes w's sign. With activations in [-127, 127] a pair sum stays below 2^15,
// and the 32-bit lanes hold rows of up to about a million columns.
struct I8Product {
    using Element = int8_t;
    using Input = int8_t;
    using Accumulator = __m256i;
    struct Loaded {
        __m256i weights;
        __m256i magnitudes;
    };
    static constexpr int step = 32;

    TERVALA_AVX2 static Accumulator zero() { return _mm256_setzero_si256(); }
    TERVALA_AVX2 static Loaded load(const int8_t* p) {
        const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return {.weights = weights, .magnitudes = _mm256_abs_epi8(weights)};
    }
    TERVALA_AVX2 static Accumulator multiplyAdd(Accumulator acc, const int8_t* x, Loaded w) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
        const __m256i pairs =
            _mm256_maddubs_epi16(w.magnitudes, _mm256_sign_epi8(input, w.weights));
        return _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)));
    }
    TERVALA_AVX2 static float reduce(Accumulator acc) {
        return horizontalSum(_mm256_cvtepi32_ps(acc));
    }
    static float product(int8_t x, int8_t w) { return static_cast<float>(x * w); }
    static float scale(const WeightMatrix& w, int64_t row) { return w.scales[row]; }
};

// sums[r][i] = x[i]·w[r] over R weight rows and M rows of x: each weight byte is loaded once and
// the R × M accumulators stay in registers. The rows of the next tile are prefetched alongside,
// since a shortlist's rows are scattered and the hardware prefetcher cannot guess them.
template <class Product, int M, int R>
TERVALA_AVX2 void dotTile(const typename Product::Input* x, int64_t cols,
                          const std::array<const typename Product::Element*, R>& w,
                          const std::array<const typename Product::Element*, R>& next,
                          std::array<std::array<float, M>, R>& sums) {
    typename Product::Accumulator acc[R][M];
    for (int r = 0; r < R; ++r) {
        for (int i = 0; i < M; ++i) {
            acc[r][i] = Product::zero();
        }
    }
    int64_t k = 0;
    for (; k + Product::step <= cols; k += Product::step) {
        typename Product::Loaded weights[R];
        for (int r = 0; r < R; ++r) {
            weights[r] = Product::load(w[r] + k);
            _mm_prefetch(reinterpret_cast<const char*>(next[r] + k), _MM_HINT_T0);
        }
        for (int i = 0; i < M; ++i) {
            for (int r = 0; r < R; ++r) {
                acc[r][i] = Product::multiplyAdd(acc[r][i], x + i * cols + k, weights[r]);
            }
        }
    }
    for (int r = 0; r < R; ++r) {
        for (int i = 0; i < M; ++i) {
            sums[r][i] = Product::reduce(acc[r][i]);
        }
    }
    for (; k < cols; ++k) {
        for (int r = 0; r < R; ++r) {
            for (int i = 0; i < M; ++i) {
                sums[r][i] += Product::product(x[i * cols + k], w[r][k]);
            }
        }
    }
}

// Weight rows per tile: enough independent accumulators to hide the latency for small m, while
// rows × m accumulators plus the loaded weights stay within the sixteen registers. Fp32 weights
// take more rows in flight where the registers allow, which keeps the memory busier; fp16's and
// int8's conversions need those registers.
template <class Product>
constexpr int tileRows(int m) {
    if (m == 1 && std::is_same_v<Product, F32Product>) {
        return 8;
    }
    if (m == 4 && std::is_same_v<Product, F32Product>) {
        return 3;  // a beam of four: twelve accumulators, three weights
    }
    if (m <= 2) {
        return 4;
    }
    return m <= 4 ? 2 : 1;
}

// What one call of a chunk kernel covers: outputs [begin, end) for M rows of x.
template <class Input>
struct Chunk {
    const Input* x;        // M rows
    const float* xScales;  // M scales of quantised rows, or null
    float* y;              // the same M rows of the output, each rows.count wide
    int64_t begin;
    int64_t end;
};

template <class Product, int M, int R>
TERVALA_AVX2 void multiplyTile(const Chunk<typename Product::Input>& chunk, const WeightMatrix& w,
                               RowSelection rows, const float* bias, int64_t j) {
    const auto* data = static_cast<const typename Product::Element*>(w.data);
    std::array<const typename Product::Element*, R> weights{};
    std::array<const typename Product::Element*, R> next{};
    for (int r = 0; r < R; ++r) {
        weights[r] = data + rows.rowAt(j + r) * w.cols;
        next[r] = j + R + r < rows.count ? data + rows.rowAt(j + R + r) * w.cols : weights[r];
    }
    std::array<std::array<float, M>, R> sums{};
    dotTile<Product, M, R>(chunk.x, w.cols, weights, next, sums);
    for (int r = 0; r < R; ++r) {
        const int64_t row = rows.rowAt(j + r);
        const float scale = Product::scale(w, row);
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < M; ++i) {
            const float xScale = chunk.xScales == nullptr ? 1.0F : chunk.xScales[i];
            chunk.y[i * rows.count + j + r] = sums[r][i] * (scale * xScale) + offset;
        }
    }
}

template <class Product, int M>
TERVALA_AVX2 void multiplyChunk(const Chunk<typename Product::Input>& chunk, const WeightMatrix& w,
                                RowSelection rows, const float* bias) {
    constexpr int R = tileRows<Product>(M);
    int64_t j = chunk.begin;
    for (; j + R <= chunk.end; j += R) {
        multiplyTile<Product, M, R>(chunk, w, rows, bias, j);
    }
    for (; j < chunk.end; ++j) {
        multiplyTile<Product, M, 1>(chunk, w, rows, bias, j);
    }
}

template <class Product>
using ChunkKernel = void (*)(const Chunk<typename Product::Input>&, const WeightMatrix&,
                             RowSelection, const float*);

template <class Product, size_t... Ms>
constexpr std::array<ChunkKernel<Product>, sizeof...(Ms)> chunkKernels(
    std::index_sequence<Ms...> /*m*/) {
    return {&multiplyChunk<Product, static_cast<int>(Ms) + 1>...};
}

// xScales is null for float activations.
template <class Product>
void multiplyAs(const typename Product::Input* x, const float* xScales, int m,
                const WeightMatrix& w, RowSelection rows, const float* bias, float* y) {
    static constexpr auto kernels = chunkKernels<Product>(std::make_index_sequence<maxChunkRows>());
    for (int64_t begin = 0; begin < rows.count; begin += rowBlock) {
        const int64_t end = std::min(rows.count, begin + rowBlock);
        for (int i = 0; i < m; i += maxChunkRows) {
            const int chunkRows = std::min(maxChunkRows, m - i);
            const Chunk<typename Product::Input> chunk{
                .x = x + static_cast<ptrdiff_t>(i) * w.cols,
                .xScales = xScales == nullptr ? nullptr : xScales + i,
                .y = y + static_cast<ptrdiff_t>(i) * rows.count,
                .begin = begin,
                .end = end};
            kernels[chunkRows - 1](chunk, w, rows, bias);
        }
    }
}

}  // namespace

void multiplyAvx2(const float* x, int m, const WeightMatrix& w, RowSelection rows,
                  const float* bias, float* y) {
    switch (w.precision) {
        case Precision::f32:
            multiplyAs<F32Product>(x, nullptr, m, w, rows, bias, y);
            break;
        case Precision::f16:
            multiplyAs<F16Product>(x, nullptr, m, w, rows, bias, y);
            break;
        case Precision::i8: {
            const QuantizedRows quantized = QuantizedRows::fromFloats(x, m, w.cols);
            multiplyAs<I8Product>(quantized.values.data(), quantized.scales.data(), m, w, rows,
                                  bias, y);
            break;
        }
    }
}

}  // namespace mt::kernels
