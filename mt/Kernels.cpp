#include "mt/Kernels.h"

#include <cpuid.h>

#include <cstdlib>
#include <string_view>

#include "mt/kernels/Avx2Kernels.h"
#include "mt/kernels/PortableKernels.h"

namespace mt {

namespace {

Isa detectIsa() {
    // Read once, before any translation thread exists.
    const char* forced = std::getenv("TERVALA_MT_ISA");  // NOLINT(concurrency-mt-unsafe)
    if (forced != nullptr && std::string_view(forced) == "portable") {
        return Isa::portable;
    }
    return isaSupported(Isa::avx2) ? Isa::avx2 : Isa::portable;
}

// F16C is read from CPUID: not every compiler's __builtin_cpu_supports knows its name.
bool hasF16c() {
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

void multiply(const float* x, int m, const WeightMatrix& w, kernels::RowSelection rows,
              const float* bias, float* y, Isa isa) {
    if (isa == Isa::avx2 && isaSupported(Isa::avx2)) {
        kernels::multiplyAvx2(x, m, w, rows, bias, y);
    } else {
        kernels::multiplyPortable(x, m, w, rows, bias, y);
    }
}

}  // namespace

bool isaSupported(Isa isa) {
    switch (isa) {
        case Isa::portable:
            return true;
        case Isa::avx2: {
            // Asked before every product: CPUID traps to the hypervisor in a virtual machine.
            static const bool supported =
                __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
            return supported;
        }
    }
    return false;
}

Isa activeIsa() {
    static const Isa isa = detectIsa();
    return isa;
}

std::string_view isaName(Isa isa) {
    return isa == Isa::avx2 ? "avx2" : "portable";
}

void multiplyRows(const float* x, int m, const WeightMatrix& w, const float* bias, float* y,
                  Isa isa) {
    multiply(x, m, w, {.ids = nullptr, .count = w.rows}, bias, y, isa);
}

void multiplySelectedRows(const float* x, int m, const WeightMatrix& w,
                          std::span<const int32_t> ids, const float* bias, float* y, Isa isa) {
    multiply(x, m, w, {.ids = ids.data(), .count = static_cast<int64_t>(ids.size())}, bias, y, isa);
}

}  // namespace mt
