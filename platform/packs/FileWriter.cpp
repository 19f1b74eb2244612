#include "platform/packs/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tervala::packs {

FileWriter::FileWriter(std::string path, Mode mode) : path_(std::move(path)) {
    fd_ = openFor(mode);
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        fail(EINVAL);
    }
}

int FileWriter::openFor(Mode mode) const {
    const int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if (mode == Mode::append) {
        return ::open(path_.c_str(), flags | O_APPEND);
    }
    // unlink removes a link itself, never what it names; O_EXCL then refuses anything that
    // appeared at the name meanwhile.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        return -1;
    }
    return ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0644);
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
            // A write that stored nothing without an error is a full disk in all but name.
            return fail(count < 0 && errno != 0 ? errno : ENOSPC);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return error_.empty();
}

bool FileWriter::sync() {
    return error_.empty() && (::fsync(fd_) == 0 || fail(errno));
}

bool FileWriter::fail(int error) {
    if (error_.empty()) {
        error_ = "cannot write " + path_ + ": " +
                 (error == ELOOP || error == EINVAL ? std::string("it is not a regular file")
                                                    : std::generic_category().message(error));
    }
    return false;
}

}  // namespace tervala::packs
