#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "mt/Kernels.h"
#include "mt/PackedMatrix.h"

namespace {

using mt::Isa;
using mt::PackedMatrix;
using mt::Precision;

// A decoder step reads each weight matrix from memory, not from cache, so every benchmark cycles
// through copies that together are several times the size of a last-level cache.
constexpr int64_t streamedBytes = int64_t{256} << 20;

int64_t bytesOf(const PackedMatrix& matrix) {
    const int64_t values = matrix.rows() * matrix.cols();
    switch (matrix.precision()) {
        case Precision::f32:
            return values * 4;
        case Precision::f16:
            return values * 2;
        case Precision::i8:
            return values + matrix.rows() * 4;
    }
    return 0;
}

std::vector<float> randomValues(int64_t count) {
    std::mt19937 random(5);
    std::normal_distribution<float> value(0.0F, 0.05F);
    std::vector<float> values(static_cast<size_t>(count));
    for (float& v : values) {
        v = value(random);
    }
    return values;
}

// Arguments: weight rows, weight cols, m, precision, isa.
void BM_MultiplyRows(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const int64_t cols = state.range(1);
    const auto m = static_cast<int>(state.range(2));
    const auto precision = static_cast<Precision>(state.range(3));
    const auto isa = static_cast<Isa>(state.range(4));
    if (!mt::isaSupported(isa)) {
        state.SkipWithError("the CPU lacks this path");
        return;
    }
    const std::vector<float> values = randomValues(rows * cols);
    std::vector<PackedMatrix> copies;
    copies.push_back(PackedMatrix::fromFloats(values, rows, cols, precision));
    const int64_t bytes = bytesOf(copies.front());
    while (copies.size() < static_cast<size_t>(std::max<int64_t>(2, streamedBytes / bytes + 1))) {
        copies.push_back(PackedMatrix::fromFloats(values, rows, cols, precision));
    }
    const std::vector<float> x = randomValues(m * cols);
    const std::vector<float> bias = randomValues(rows);
    std::vector<float> y(static_cast<size_t>(m * rows));
    size_t next = 0;
    for (auto _ : state) {
        mt::multiplyRows(x.data(), m, copies[next].view(), bias.data(), y.data(), isa);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
        next = (next + 1) % copies.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    if (precision == Precision::i8) {
        // The tests run unoptimised builds; this is where the optimised one shows it still gives
        // the portable path's int8 outputs bit for bit.
        std::vector<float> portable(y.size());
        mt::multiplyRows(x.data(), m, copies.front().view(), bias.data(), portable.data(),
                         Isa::portable);
        mt::multiplyRows(x.data(), m, copies.front().view(), bias.data(), y.data(), isa);
        state.counters["outputs_unlike_portable"] = static_cast<double>(std::inner_product(
            y.begin(), y.end(), portable.begin(), 0, std::plus<>(), std::not_equal_to<>()));
    }
    const char* precisions[] = {"f32", "f16", "i8"};
    state.SetLabel(std::string(precisions[state.range(3)]) + " " + std::string(mt::isaName(isa)));
}

void decoderShapes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"rows", "cols", "m", "precision", "isa"});
    const int64_t shapes[][2] = {{512, 512}, {2048, 512}, {512, 2048}, {65001, 512}};
    for (const auto isa : {Isa::avx512Vnni, Isa::avxVnni, Isa::avx2, Isa::portable}) {
        for (const auto precision : {Precision::f32, Precision::f16, Precision::i8}) {
            for (const auto& shape : shapes) {
                for (const int64_t m : {1, 4, 8}) {
                    bench->Args({shape[0], shape[1], m, static_cast<int64_t>(precision),
                                 static_cast<int64_t>(isa)});
                }
            }
        }
    }
}
BENCHMARK(BM_MultiplyRows)->Apply(decoderShapes)->Unit(benchmark::kMicrosecond);

// The ceiling to compare against: one core summing the same amount of memory as fast as it can.
void BM_ReadBandwidth(benchmark::State& state) {
    std::vector<uint64_t> memory(static_cast<size_t>(streamedBytes) / sizeof(uint64_t));
    std::iota(memory.begin(), memory.end(), uint64_t{1});
    for (auto _ : state) {
        uint64_t sums[4] = {};
        for (size_t i = 0; i + 4 <= memory.size(); i += 4) {
            for (int lane = 0; lane < 4; ++lane) {
                sums[lane] += memory[i + lane];
            }
        }
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(state.iterations() * streamedBytes);
}
BENCHMARK(BM_ReadBandwidth)->Unit(benchmark::kMillisecond);

}  // namespace
