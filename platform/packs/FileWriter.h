#pragma once

#include <string>
#include <string_view>

namespace tervala::packs {

// A file written with plain system calls, so that a full disk shows as the system's own error
// and the bytes can be flushed to the disk before the file counts as complete. It never writes
// through a link: a new file is created exclusively in place of whatever had the name, and a
// file continued must be a regular file of its own.
class FileWriter {
public:
    enum class Mode { create, append };

    FileWriter(std::string path, Mode mode);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter();

    // Each returns false after the first failure; error() then says what went wrong.
    bool write(std::string_view bytes);
    bool sync();
    // "cannot write PATH: REASON", or empty while nothing failed.
    const std::string& error() const { return error_; }

private:
    int openFor(Mode mode) const;
    bool fail(int error);

    std::string path_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace tervala::packs
