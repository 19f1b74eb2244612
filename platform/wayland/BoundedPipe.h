#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "support/Data.h"

namespace tervala::wayland {

// Moving clipboard bytes through a pipe with another program at its other end, bounded so that
// a slow, silent or endless peer can neither hold the press nor fill the memory.
class BoundedPipe {
public:
    // How long a peer may stay silent while it writes or reads.
    static constexpr std::chrono::milliseconds silence{500};
    // An owner that keeps writing past this is not saved.
    static constexpr std::size_t largestRead = std::size_t{256} * 1024 * 1024;

    // Reads to the end; absent when the writer falls silent, passes the deadline or writes too
    // much.
    static std::optional<Data> readAll(int fd, std::chrono::steady_clock::time_point deadline);
    // Writes every byte, giving up when the reader stops taking them; tells whether all went.
    static bool writeAll(int fd, const Data& bytes);
};

}  // namespace tervala::wayland
