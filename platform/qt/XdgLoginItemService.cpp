#include "platform/qt/XdgLoginItemService.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace tervala::qt {

namespace {

// An argument of an Exec key, quoted as the desktop entry rules ask, so that a path with
// spaces or quotes starts the right file and nothing else.
std::string quotedArgument(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += '\\';
        }
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    out += '"';
    return out;
}

// A key's value: a backslash in it is written twice.
std::string escapedValue(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        escaped += c;
        if (c == '\\') {
            escaped += '\\';
        }
    }
    return escaped;
}

// Names, paths and texts on one line each; a line break would start a new key.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string systemReason(const std::filesystem::path& path) {
    return "cannot write " + path.string() + ": " + std::generic_category().message(errno);
}

// A new file with the text, flushed to the disk. Created exclusively and never through a link:
// whatever had the name before (a link included) is removed, not followed.
std::optional<std::string> writeNewFile(const std::filesystem::path& path, std::string_view text) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return systemReason(path);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return systemReason(path);
    }
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            std::string reason = systemReason(path);
            ::close(fd);
            return reason;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    const bool flushed = ::fsync(fd) == 0;
    std::optional<std::string> reason;
    if (!flushed) {
        reason = systemReason(path);
    }
    ::close(fd);
    return reason;
}

}  // namespace

XdgLoginItemService::XdgLoginItemService(std::filesystem::path folder, std::string name,
                                         std::vector<std::string> command)
    : folder_(std::move(folder)),
      entry_(folder_ / "com.tolka.tervala.desktop"),
      name_(std::move(name)),
      command_(std::move(command)) {}

LoginItemService::Status XdgLoginItemService::status() const {
    // Only a regular file is read: a pipe in the entry's place would block the reading forever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(entry_, error)) {
        return Status::notRegistered;
    }
    std::ifstream file(entry_);
    if (!file) {
        return Status::notRegistered;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return Status::notRegistered;
        }
    }
    return Status::enabled;
}

std::string XdgLoginItemService::entryText() const {
    std::string exec;
    for (const auto& argument : command_) {
        if (!exec.empty()) {
            exec += ' ';
        }
        exec += escapedValue(quotedArgument(oneLine(argument)));
    }
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << oneLine(name_) << "\n"
         << "Exec=" << exec
         << "\n"
         // A program since removed (a build folder cleaned) is then skipped, not tried.
         << "TryExec=" << escapedValue(oneLine(command_.empty() ? "" : command_.front())) << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

// Written to a temporary file and renamed, so that a session starting meanwhile never reads
// half an entry.
std::optional<std::string> XdgLoginItemService::registerService() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        return error.message();
    }
    const auto temporary = std::filesystem::path(entry_.string() + ".new");
    if (auto failure = writeNewFile(temporary, entryText())) {
        std::filesystem::remove(temporary, error);
        return failure;
    }
    std::filesystem::rename(temporary, entry_, error);
    if (error) {
        const std::string message = error.message();
        std::filesystem::remove(temporary, error);
        return message;
    }
    return std::nullopt;
}

std::optional<std::string> XdgLoginItemService::unregisterService() {
    std::error_code error;
    std::filesystem::remove(entry_, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

}  // namespace tervala::qt
