/*
 * Turns a pack's manifest into JSON and back, and reads and writes it as a file in the pack's
 * folder. Reading is strict: one missing field, wrong type or bad file item rejects the whole
 * manifest, so callers get either a complete one or none. Failed reading returns an absent value,
 * whereas failed writing throws.
 */
#include "platform/packs/PackManifest.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/packs/FileWriter.h"
#include "platform/packs/Sha256.h"

namespace tervala::packs {

namespace {

// In bytes, 1,048,576; a larger file is refused rather than parsed.
constexpr std::size_t manifestLimit = 1 << 20;

// A file name that stays inside the pack's folder.
bool isPlainName(const std::string& name) {
    // Callers append the name to a folder path, so a slash or a dot name could lead outside it,
    // and a zero byte would cut the path short in a system call.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<PackManifest::File> fileFrom(const nlohmann::json& json) {
    // Each key is checked before it is read, because [] on a const object requires the key to
    // exist. The unsigned test accepts 12 but refuses -1 and 12.0.
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string() ||
        !json.contains("size") || !json["size"].is_number_unsigned() || !json.contains("sha256") ||
        !json["sha256"].is_string()) {
        return std::nullopt;
    }
    PackManifest::File file{json["name"].get<std::string>(), json["size"].get<std::uint64_t>(),
                            json["sha256"].get<std::string>()};
    if (!isPlainName(file.name) || !Sha256::isHexDigest(file.sha256)) {
        return std::nullopt;
    }
    return file;
}

std::optional<std::string> text(const nlohmann::json& json, const char* key) {
    if (!json.contains(key) || !json[key].is_string()) {
        return std::nullopt;
    }
    return json[key].get<std::string>();
}

}  // namespace

std::string PackManifest::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const File& file : files) {
        list.push_back({{"name", file.name}, {"size", file.size}, {"sha256", file.sha256}});
    }
    const nlohmann::json json = {
        {"repository", repository},
        {"revision", revision},
        {"commit", commit},
        {"licence", licence},
        {"licenceUrl", licenceUrl},
        {"downloaded", downloaded},
        {"files", list},
    };
    return json.dump(2) + "\n";
}

std::optional<PackManifest> PackManifest::fromJson(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("files") || !json["files"].is_array()) {
        return std::nullopt;
    }
    PackManifest manifest;
    // Pairs each key with the member it fills; a text field added to toJson needs its pair here,
    // or it is lost on reading.
    for (auto [key, field] : {std::pair{"repository", &manifest.repository},
                              {"revision", &manifest.revision},
                              {"commit", &manifest.commit},
                              {"licence", &manifest.licence},
                              {"licenceUrl", &manifest.licenceUrl},
                              {"downloaded", &manifest.downloaded}}) {
        // Qualified because the parameter named text hides the function.
        auto value = packs::text(json, key);
        if (!value) {
            return std::nullopt;
        }
        *field = std::move(*value);
    }
    for (const nlohmann::json& entry : json["files"]) {
        auto file = fileFrom(entry);
        if (!file) {
            return std::nullopt;
        }
        manifest.files.push_back(std::move(*file));
    }
    // The other text fields may be empty, as the commit is when the hub names none.
    if (manifest.repository.empty() || manifest.files.empty()) {
        return std::nullopt;
    }
    return manifest;
}

std::optional<PackManifest> PackManifest::read(const std::string& folder) {
    // The program writes a regular file; a link or a pipe in its place (which would block the
    // reading) is no manifest.
    const std::string path = folder + "/" + fileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // One byte above the limit tells a file of exactly the limit, which passes, from a longer one,
    // without reading the rest.
    std::string content(manifestLimit + 1, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A short read sets the fail bit but not the bad bit, so reaching the end early is no error
    // here.
    if (file.bad() || static_cast<std::size_t>(file.gcount()) > manifestLimit) {
        return std::nullopt;
    }
    content.resize(static_cast<std::size_t>(file.gcount()));
    return fromJson(content);
}

void PackManifest::write(const std::string& folder) const {
    FileWriter file(folder + "/" + fileName, FileWriter::Mode::create);
    // The flush is tried only after a successful write, and either failure leaves its reason in
    // error().
    if (!file.write(toJson()) || !file.sync()) {
        throw std::runtime_error(file.error());
    }
}

std::uint64_t PackManifest::totalSize() const {
    std::uint64_t total = 0;
    for (const File& file : files) {
        total += file.size;
    }
    return total;
}

}  // namespace tervala::packs
