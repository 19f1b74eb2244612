#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace tervala::bench {

// The pages of this process that are in memory now, in bytes, as the kernel counts them.
inline double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

}  // namespace tervala::bench
