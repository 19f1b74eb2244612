#include "mt/BlasPool.h"

#include <cblas.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

namespace mt {
namespace {

std::ptrdiff_t threadsOfThisProcess() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// OpenBLAS's threaded build starts a worker per core as it loads; none may be left idle, nor
// come back when the engine multiplies on its one thread.
TEST(BlasPoolTest, NoOpenBlasWorkerOutlivesStartUpOrAProduct) {
    EXPECT_EQ(threadsOfThisProcess(), 1);
    constexpr int size = 512;
    constexpr std::size_t count = std::size_t{size} * size;
    const std::vector<float> a(count, 1.0F);
    std::vector<float> c(a.size());
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, size, size, size, 1.0F, a.data(), size,
                a.data(), size, 0.0F, c.data(), size);
    endBlasPool();
    EXPECT_EQ(threadsOfThisProcess(), 1);
    EXPECT_EQ(c.front(), static_cast<float>(size));
}

}  // namespace
}  // namespace mt
