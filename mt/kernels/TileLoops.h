// The row-tile loops every vector path shares, written once over a Product that says how one
// precision loads, multiplies and sums. Each path's file defines TERVALA_TILE_TARGET (its target
// attribute) and includes this inside its own anonymous namespace, so every path gets its own
// copy compiled for its instructions and none leaks into another's or into portable code.
// No include guard and no #pragma once: it is meant to be included once per path.

#ifndef TERVALA_TILE_TARGET
#error "define TERVALA_TILE_TARGET before including TileLoops.h"
#endif

constexpr int maxChunkRows = 8;
// Weight rows handled per pass over the row chunks of x; for m > 8 they are still in cache when
// the next chunk reads them. Every tile's row count divides it, so a block never ends in
// single-row tiles.
constexpr int64_t rowBlock = 48;

// sums[r][i] = x[i]·w[r] over R weight rows and M rows of x: each weight byte is loaded once and
// the R × M accumulators stay in registers. The rows of the next tile are prefetched alongside,
// since a shortlist's rows are scattered and the hardware prefetcher cannot guess them.
template <class Product, int M, int R>
TERVALA_TILE_TARGET void dotTile(const typename Product::Input* x, int64_t cols,
                                 const std::array<const typename Product::Element*, R>& w,
                                 const std::array<const typename Product::Element*, R>& next,
                                 std::array<std::array<typename Product::Sum, M>, R>& sums) {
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
TERVALA_TILE_TARGET void multiplyTile(const Chunk<typename Product::Input>& chunk,
                                      const WeightMatrix& w, RowSelection rows, const float* bias,
                                      int64_t j) {
    const auto* data = static_cast<const typename Product::Element*>(w.data);
    std::array<const typename Product::Element*, R> weights{};
    std::array<const typename Product::Element*, R> next{};
    for (int r = 0; r < R; ++r) {
        weights[r] = data + rows.rowAt(j + r) * w.cols;
        next[r] = j + R + r < rows.count ? data + rows.rowAt(j + R + r) * w.cols : weights[r];
    }
    std::array<std::array<typename Product::Sum, M>, R> sums{};
    dotTile<Product, M, R>(chunk.x, w.cols, weights, next, sums);
    for (int r = 0; r < R; ++r) {
        const int64_t row = rows.rowAt(j + r);
        const float scale = Product::scale(w, row);
        const float offset = bias == nullptr ? 0.0F : bias[row];
        for (int i = 0; i < M; ++i) {
            const float xScale = chunk.xScales == nullptr ? 1.0F : chunk.xScales[i];
            chunk.y[i * rows.count + j + r] =
                Product::total(sums[r][i], w, row) * (scale * xScale) + offset;
        }
    }
}

template <class Product, int M>
TERVALA_TILE_TARGET void multiplyChunk(const Chunk<typename Product::Input>& chunk,
                                       const WeightMatrix& w, RowSelection rows,
                                       const float* bias) {
    constexpr int R = Product::tileRows(M);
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

// x's rows in chunks of up to eight over blocks of weight rows, for the outputs in range.
template <class Product>
void multiplyAs(const typename Product::Input* x, const float* xScales, int m,
                const WeightMatrix& w, RowSelection rows, OutputRange range, const float* bias,
                float* y) {
    static constexpr auto kernels = chunkKernels<Product>(std::make_index_sequence<maxChunkRows>());
    for (int64_t begin = range.begin; begin < range.end; begin += rowBlock) {
        const int64_t end = std::min(range.end, begin + rowBlock);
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
