#include "mt/BlasPool.h"

#include <cblas.h>

// Only OpenBLAS's threaded build has it: with another build (the Debian alternatives switch
// builds under one name) the weak symbol stays null.
extern "C" int blas_thread_shutdown_() __attribute__((weak));

namespace mt {

void endBlasPool() {
    openblas_set_num_threads(1);
    if (blas_thread_shutdown_ != nullptr) {
        blas_thread_shutdown_();
    }
}

namespace {

// At start-up, so that a program that never loads a model never keeps the pool either.
const bool endedAtStart = (endBlasPool(), true);

}  // namespace

}  // namespace mt
