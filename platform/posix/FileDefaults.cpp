#include "platform/posix/FileDefaults.h"

#include "platform/posix/UserFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "Tervala/support/Base64.h"
#include "Tervala/support/Logger.h"

namespace tervala {

namespace {

std::optional<DefaultsValue> decode(const nlohmann::json& stored) {
    if (stored.is_string()) {
        return stored.get<std::string>();
    }
    if (stored.is_boolean()) {
        return stored.get<bool>();
    }
    // A number beyond a signed 64-bit integer is a shape of its own, not a wrapped-around value.
    if (stored.is_number_integer() &&
        (!stored.is_number_unsigned() ||
         stored.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return stored.get<std::int64_t>();
    }
    if (stored.is_object() && stored.size() == 1 && stored.contains("data") &&
        stored["data"].is_string()) {
        if (auto bytes = base64Decode(stored["data"].get<std::string>())) {
            return std::move(*bytes);
        }
    }
    return std::nullopt;
}

nlohmann::json encode(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Data>) {
                return {{"data", base64Encode(v)}};
            } else {
                return v;
            }
        },
        value);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FileDefaults::FileDefaults(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

std::filesystem::path FileDefaults::standardLocation() {
    return std::filesystem::path(
               UserFolders::xdg("XDG_CONFIG_HOME", UserFolders::home() + "/.config")) /
           "tervala" / "defaults.json";
}

void FileDefaults::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto parsed = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (!parsed.is_object()) {
        std::error_code ignored;
        std::filesystem::rename(file_, file_.string() + ".damaged", ignored);
        appLog().error("defaults file unreadable, kept aside: %{public}s", file_.string());
        return;
    }
    for (const auto& [key, stored] : parsed.items()) {
        if (auto value = decode(stored)) {
            values_.emplace(key, std::move(*value));
        } else {
            unknown_.emplace(key, stored);
        }
    }
}

void FileDefaults::save() const {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, stored] : unknown_) {
        document[key] = stored;
    }
    for (const auto& [key, value] : values_) {
        document[key] = encode(value);
    }
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    const std::string temporary = file_.string() + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && writeAll(fd, text + "\n") && ::fsync(fd) == 0;
    if (fd >= 0) {
        ok = ::close(fd) == 0 && ok;
    }
    ok = ok && ::rename(temporary.c_str(), file_.c_str()) == 0;
    if (!ok) {
        appLog().error("defaults not saved: %{public}s", std::generic_category().message(errno));
        ::unlink(temporary.c_str());
    }
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FileDefaults::set(std::string_view key, DefaultsValue value) {
    if (auto found = unknown_.find(key); found != unknown_.end()) {
        unknown_.erase(found);
    }
    values_.insert_or_assign(std::string(key), std::move(value));
    save();
}

void FileDefaults::remove(std::string_view key) {
    auto found = values_.find(key);
    auto foundUnknown = unknown_.find(key);
    if (found == values_.end() && foundUnknown == unknown_.end()) {
        return;
    }
    if (found != values_.end()) {
        values_.erase(found);
    }
    if (foundUnknown != unknown_.end()) {
        unknown_.erase(foundUnknown);
    }
    save();
}

std::map<std::string, DefaultsValue> FileDefaults::dictionary() const {
    return {values_.begin(), values_.end()};
}

}  // namespace tervala
