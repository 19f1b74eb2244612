#include "mt/Kernels.h"

#include <cpuid.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "mt/Workers.h"
#include "mt/kernels/Avx2Kernels.h"
#include "mt/kernels/PortableKernels.h"
#include "mt/kernels/Quantize.h"
#include "mt/kernels/VnniKernels.h"

namespace mt {

namespace {

constexpr std::array isas = {Isa::avx512Vnni, Isa::avxVnni, Isa::avx2, Isa::portable};

Isa detectIsa() {
    // Read once, before any translation thread exists.
    const char* forced = std::getenv("TERVALA_MT_ISA");  // NOLINT(concurrency-mt-unsafe)
    const auto chosen = std::find_if(isas.begin(), isas.end(), [forced](Isa isa) {
        return isaSupported(isa) && forced != nullptr && isaName(isa) == forced;
    });
    if (chosen != isas.end()) {
        return *chosen;
    }
    return *std::find_if(isas.begin(), isas.end(), isaSupported);
}

// F16C and the VNNI features are read from CPUID: not every compiler's __builtin_cpu_supports
// knows their names.
bool hasF16c() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

// CPUID leaf 7, subleaf 1, EAX bit 4.
bool hasAvxVnni() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) != 0 && (eax & (1U << 4U)) != 0;
}

// CPUID leaf 7, subleaf 0, ECX bit 11; __builtin_cpu_supports("avx512f") has already checked
// that the system saves the 512-bit registers.
bool hasAvx512Vnni() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1U << 11U)) != 0;
}

// The forms of x the chosen path reads, kept per thread so that a step allocates nothing once
// the buffers have grown to the largest product.
struct ActivationBuffers {
    std::vector<int8_t> quantized;
    std::vector<uint8_t> shifted;
    std::vector<float> scales;

    kernels::Activations prepare(const float* x, int m, int64_t cols, bool quantize, bool shift) {
        kernels::Activations activations{.m = m, .floats = x};
        if (!quantize) {
            return activations;
        }
        const auto width = static_cast<size_t>(cols);
        quantized.resize(static_cast<size_t>(m) * width);
        scales.resize(static_cast<size_t>(m));
        for (size_t i = 0; i < scales.size(); ++i) {
            scales[i] = kernels::quantizeRow(std::span(x + i * width, width),
                                             std::span(quantized).subspan(i * width, width));
        }
        activations.quantized = quantized.data();
        activations.scales = scales.data();
        if (shift) {
            shifted.resize(quantized.size());
            std::transform(quantized.begin(), quantized.end(), shifted.begin(),
                           [](int8_t q) { return static_cast<uint8_t>(q + 128); });
            activations.shifted = shifted.data();
        }
        return activations;
    }
};

using PathKernel = void (*)(const kernels::Activations&, const WeightMatrix&, kernels::RowSelection,
                            kernels::OutputRange, const float*, float*);

// The path that runs: the asked one where the CPU and the weights allow it.
Isa effectiveIsa(Isa isa, const WeightMatrix& w) {
    if (!isaSupported(isa)) {
        return Isa::portable;
    }
    const bool vnni = isa == Isa::avxVnni || isa == Isa::avx512Vnni;
    if (vnni && (w.precision != Precision::i8 || w.rowSums == nullptr ||
                 w.cols > kernels::vnniMaxColumns)) {
        return Isa::avx2;
    }
    return isa;
}

PathKernel kernelOf(Isa isa) {
    switch (isa) {
        case Isa::avx2:
            return kernels::multiplyAvx2;
        case Isa::avxVnni:
            return kernels::multiplyAvxVnni;
        case Isa::avx512Vnni:
            return kernels::multiplyAvx512Vnni;
        case Isa::portable:
            break;
    }
    return kernels::multiplyPortable;
}

// Below this many weight bytes per thread, waking the threads costs more than the share saves:
// on a busy machine every product shared is a chance to wait for a descheduled thread, so only
// the large ones are (an output layer; fp32's FFN and attention projections too).
constexpr int64_t bytesPerThread = int64_t{1024} * 1024;
// Parts are whole blocks of this many outputs, so no two threads write one cache line.
constexpr int64_t partGranule = 16;
// Parts per thread: enough that the others absorb a thread that starts late or runs slow.
constexpr int64_t partsPerThread = 4;

int64_t elementBytes(Precision precision) {
    switch (precision) {
        case Precision::f32:
            return 4;
        case Precision::f16:
            return 2;
        case Precision::i8:
            break;
    }
    return 1;
}

int partsOf(const WeightMatrix& w, int m, kernels::RowSelection rows, const Workers* workers) {
    if (workers == nullptr) {
        return 1;
    }
    const int64_t bytes =
        rows.count * w.cols * elementBytes(w.precision) * int64_t{std::max(1, m / 8)};
    const int64_t threads = std::clamp<int64_t>(bytes / bytesPerThread, 1, workers->threads());
    return static_cast<int>(std::clamp<int64_t>(rows.count / partGranule, 1,
                                                threads == 1 ? 1 : threads * partsPerThread));
}

void multiply(const float* x, int m, const WeightMatrix& w, kernels::RowSelection rows,
              const float* bias, float* y, Isa requested, Workers* workers) {
    const Isa isa = effectiveIsa(requested, w);
    thread_local ActivationBuffers buffers;
    const kernels::Activations activations = buffers.prepare(
        x, m, w.cols, w.precision == Precision::i8, isa == Isa::avxVnni || isa == Isa::avx512Vnni);
    const PathKernel kernel = kernelOf(isa);
    const int parts = partsOf(w, m, rows, workers);
    // Each part's outputs start on a granule, the last part taking the rest.
    const int64_t share = (rows.count / parts + partGranule - 1) / partGranule * partGranule;
    const auto runPart = [&](int part) {
        const int64_t begin = std::min(rows.count, part * share);
        const int64_t end = part + 1 == parts ? rows.count : std::min(rows.count, begin + share);
        kernel(activations, w, rows, {.begin = begin, .end = end}, bias, y);
    };
    if (parts == 1) {
        runPart(0);
    } else {
        workers->run(parts, runPart);
    }
}

}  // namespace

bool isaSupported(Isa isa) {
    // Each answer is read once: CPUID traps to the hypervisor in a virtual machine.
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
    static const bool avxVnni = avx2 && hasAvxVnni();
    static const bool avx512Vnni = avx2 && __builtin_cpu_supports("avx512f") &&
                                   __builtin_cpu_supports("avx512bw") && hasAvx512Vnni();
    switch (isa) {
        case Isa::portable:
            return true;
        case Isa::avx2:
            return avx2;
        case Isa::avxVnni:
            return avxVnni;
        case Isa::avx512Vnni:
            return avx512Vnni;
    }
    return false;
}

Isa activeIsa() {
    static const Isa isa = detectIsa();
    return isa;
}

std::string_view isaName(Isa isa) {
    switch (isa) {
        case Isa::avx2:
            return "avx2";
        case Isa::avxVnni:
            return "avxvnni";
        case Isa::avx512Vnni:
            return "avx512vnni";
        case Isa::portable:
            break;
    }
    return "portable";
}

void multiplyRows(const float* x, int m, const WeightMatrix& w, const float* bias, float* y,
                  Isa isa, Workers* workers) {
    multiply(x, m, w, {.ids = nullptr, .count = w.rows}, bias, y, isa, workers);
}

void multiplySelectedRows(const float* x, int m, const WeightMatrix& w,
                          std::span<const int32_t> ids, const float* bias, float* y, Isa isa,
                          Workers* workers) {
    multiply(x, m, w, {.ids = ids.data(), .count = static_cast<int64_t>(ids.size())}, bias, y, isa,
             workers);
}

kernels::LogitSummary scanLogits(std::span<const float> logits, int32_t excludedId,
                                 std::span<kernels::ScoredId> best, bool withLogSum, Isa isa) {
    return isa != Isa::portable && isaSupported(isa)
               ? kernels::scanLogitsAvx2(logits, excludedId, best, withLogSum)
               : kernels::scanLogitsPortable(logits, excludedId, best, withLogSum);
}

}  // namespace mt
