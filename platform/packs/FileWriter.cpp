#include "platform/packs/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tervala::packs {

FileWriter::FileWriter(std::string path, Mode mode) : path_(std::move(path)) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ < 0) {
        fail();
    }
}

FileWriter::~FileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FileWriter::write(std::string_view bytes) {
    while (error_.empty() && !bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return fail();
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return error_.empty();
}

bool FileWriter::sync() {
    return error_.empty() && (::fsync(fd_) == 0 || fail());
}

bool FileWriter::fail() {
    // A write that stored nothing without an error is a full disk in all but name.
    const int error = errno != 0 ? errno : ENOSPC;
    error_ = "cannot write " + path_ + ": " + std::generic_category().message(error);
    return false;
}

}  // namespace tervala::packs
