#include "mt/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "mt/ModelError.h"

namespace mt {

namespace {

std::string systemReason(const char* what, int error) {
    return std::string(what) + ": " + std::generic_category().message(error);
}

}  // namespace

std::optional<RegularFile> RegularFile::openIfPresent(const std::filesystem::path& path,
                                                      std::uint64_t sizeLimit) {
    std::string name = path.filename().string();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return std::nullopt;
        }
        throw damaged(std::move(name), systemReason("cannot open", error));
    }
    RegularFile file(fd, 0, std::move(name));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw damaged(file.name_, "not a regular file");
    }
    file.size_ = static_cast<std::uint64_t>(status.st_size);
    if (file.size_ > sizeLimit) {
        throw damaged(file.name_, "the file has " + std::to_string(file.size_) +
                                      " bytes, more than the " + std::to_string(sizeLimit) +
                                      " such a file can have");
    }
    return file;
}

RegularFile RegularFile::open(const std::filesystem::path& path, std::uint64_t sizeLimit) {
    std::optional<RegularFile> file = openIfPresent(path, sizeLimit);
    if (!file) {
        throw ModelError(Error::Kind::notInstalled, path.filename().string(),
                         "the file is missing");
    }
    return std::move(*file);
}

std::string RegularFile::read(const std::filesystem::path& path, std::uint64_t sizeLimit) {
    return open(path, sizeLimit).readAll();
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), name_(std::move(other.name_)) {}

RegularFile::~RegularFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RegularFile::readAll() const {
    std::string bytes(size_, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw damaged(name_, count < 0 ? systemReason("cannot read", errno)
                                           : std::string("the file shrank while it was read"));
        }
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

}  // namespace mt
