#include "mt/kernels/Avx2Kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "mt/Half.h"

// Only these functions use the wider instructions, so the rest of the build runs on any x86-64
// and the choice is made at run time.
#define TERVALA_AVX2 __attribute__((target("avx2,fma,f16c")))

namespace mt::kernels {

namespace {

constexpr int lanes = 8;
constexpr int maxChunkRows = 8;
// Weight rows handled per pass over the row chunks of x; for m > 8 they are still in cache when
// the next chunk reads them.
constexpr int64_t rowBlock = 16;

// How each precision widens eight weights (and one, for the tail) to floats.
struct F32Weights {
    using Element = float;
    TERVALA_AVX2 static __m256 load8(const float* p) { return _mm256_loadu_ps(p); }
    static float load1(const float* p) { return *p; }
    static float scale(const WeightMatrix& /*w*/, int64_t /*row*/) { return 1.0F; }
};

struct F16Weights {
    using Element = uint16_t;
    TERVALA_AVX2 static __m256 load8(const uint16_t* p) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static float load1(const uint16_t* p) { return halfToFloat(*p); }
    static float scale(const WeightMatrix& /*w*/, int64_t /*row*/) { return 1.0F; }
};

struct I8Weights {
    using Element = int8_t;
    TERVALA_AVX2 static __m256 load8(const int8_t* p) {
        return _mm256_cvtepi32_ps(
            _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    static float load1(const int8_t* p) { return static_cast<float>(*p); }
    static float scale(const WeightMatrix& w, int64_t row) { return w.scales[row]; }
};

TERVALA_AVX2 float horizontalSum(__m256 v) {
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_movehdup_ps(pair)));
}

// Weight rows per tile: enough independent accumulators to hide the FMA latency for small m,
// while rows × m accumulators plus the loaded weights stay within the sixteen registers.
constexpr int tileRows(int m) {
    if (m <= 2) {
        return 4;
    }
    return m <= 4 ? 2 : 1;
}

// sums[r][i] = x[i]·w[r] over R weight rows and M rows of x; every weight byte is loaded once.
// The rows of the next tile are prefetched alongside, since a shortlist's rows are scattered and
// the hardware prefetcher cannot guess them.
template <class Format, int M, int R>
TERVALA_AVX2 void dotTile(const float* x, int64_t cols,
                          const std::array<const typename Format::Element*, R>& w,
                          const std::array<const typename Format::Element*, R>& next,
                          std::array<std::array<float, M>, R>& sums) {
    __m256 acc[R][M];
    for (int r = 0; r < R; ++r) {
        for (int i = 0; i < M; ++i) {
            acc[r][i] = _mm256_setzero_ps();
        }
    }
    int64_t k = 0;
    for (; k + lanes <= cols; k += lanes) {
        __m256 weights[R];
        for (int r = 0; r < R; ++r) {
            weights[r] = Format::load8(w[r] + k);
            _mm_prefetch(reinterpret_cast<const char*>(next[r] + k), _MM_HINT_T0);
        }
        for (int i = 0; i < M; ++i) {
            const __m256 input = _mm256_loadu_ps(x + i * cols + k);
            for (int r = 0; r < R; ++r) {
                acc[r][i] = _mm256_fmadd_ps(input, weights[r], acc[r][i]);
            }
        }
    }
    for (int r = 0; r < R; ++r) {
        for (int i = 0; i < M; ++i) {
            sums[r][i] = horizontalSum(acc[r][i]);
        }
    }
    for (; k < cols; ++k) {
        for (int r = 0; r < R; ++r) {
            const float weight = Format::load1(w[r] + k);
            for (int i = 0; i < M; ++i) {
                sums[r][i] += x[i * cols + k] * weight;
            }
        }
    }
}

// What one call of a chunk kernel covers: outputs [begin, end) for M rows of x.
struct Chunk {
    const float* x;  // M rows
    float* y;        // the same M rows of the output, each rows.count wide
    int64_t begin;
    int64_t end;
};

template <class Format, int M, int R>
TERVALA_AVX2 void multiplyTile(const Chunk& chunk, const WeightMatrix& w, RowSelection rows,
                               const float* bias, int64_t j) {
    const auto* data = static_cast<const typename Format::Element*>(w.data);
    std::array<const typename Format::Element*, R> weights{};
    std::array<const typename Format::Element*, R> next{};
    for (int r = 0; r < R; ++r) {
        weights[r] = data + rows.rowAt(j + r) * w.cols;
        next[r] = j + R + r < rows.count ? data + rows.rowAt(j + R + r) * w.cols : weights[r];
    }
    std::array<std::array<float, M>, R> sums{};
    dotTile<Format, M, R>(chunk.x, w.cols, weights, next, sums);
    for (int r = 0; r < R; ++r) {
        const int64_t row = rows.rowAt(j + r);
        const float scale = Format::scale(w, row);
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < M; ++i) {
            chunk.y[i * rows.count + j + r] = sums[r][i] * scale + offset;
        }
    }
}

template <class Format, int M>
TERVALA_AVX2 void multiplyChunk(const Chunk& chunk, const WeightMatrix& w, RowSelection rows,
                                const float* bias) {
    constexpr int R = tileRows(M);
    int64_t j = chunk.begin;
    for (; j + R <= chunk.end; j += R) {
        multiplyTile<Format, M, R>(chunk, w, rows, bias, j);
    }
    for (; j < chunk.end; ++j) {
        multiplyTile<Format, M, 1>(chunk, w, rows, bias, j);
    }
}

using ChunkKernel = void (*)(const Chunk&, const WeightMatrix&, RowSelection, const float*);

template <class Format, size_t... Ms>
constexpr std::array<ChunkKernel, sizeof...(Ms)> chunkKernels(std::index_sequence<Ms...> /*m*/) {
    return {&multiplyChunk<Format, static_cast<int>(Ms) + 1>...};
}

template <class Format>
void multiplyAs(const float* x, int m, const WeightMatrix& w, RowSelection rows, const float* bias,
                float* y) {
    static constexpr auto kernels = chunkKernels<Format>(std::make_index_sequence<maxChunkRows>());
    for (int64_t begin = 0; begin < rows.count; begin += rowBlock) {
        const int64_t end = std::min(rows.count, begin + rowBlock);
        for (int i = 0; i < m; i += maxChunkRows) {
            const int chunkRows = std::min(maxChunkRows, m - i);
            const Chunk chunk{.x = x + static_cast<ptrdiff_t>(i) * w.cols,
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
            multiplyAs<F32Weights>(x, m, w, rows, bias, y);
            break;
        case Precision::f16:
            multiplyAs<F16Weights>(x, m, w, rows, bias, y);
            break;
        case Precision::i8:
            multiplyAs<I8Weights>(x, m, w, rows, bias, y);
            break;
    }
}

}  // namespace mt::kernels
