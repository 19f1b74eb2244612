#include "platform/wayland/BoundedPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace tervala::wayland {

namespace {

constexpr int silenceMilliseconds = static_cast<int>(BoundedPipe::silence.count());

}  // namespace

std::optional<Data> BoundedPipe::readAll(int fd, std::chrono::steady_clock::time_point deadline) {
    Data bytes;
    std::array<std::uint8_t, 65536> chunk{};
    while (std::chrono::steady_clock::now() < deadline && bytes.size() <= largestRead) {
        pollfd wait{.fd = fd, .events = POLLIN};
        const int ready = poll(&wait, 1, silenceMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        const ssize_t count = read(fd, chunk.data(), chunk.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    return std::nullopt;
}

bool BoundedPipe::writeAll(int fd, const Data& bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd wait{.fd = fd, .events = POLLOUT};
        if (poll(&wait, 1, silenceMilliseconds) <= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace tervala::wayland
