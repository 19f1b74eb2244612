#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervala::packs {

// "manifest.json", which the program writes into a pack it installed: what was downloaded,
// from where, and what each file must be.
struct PackManifest {
    struct File {
        std::string name;
        std::uint64_t size = 0;
        std::string sha256;

        bool operator==(const File&) const = default;
    };

    std::string repository;
    std::string revision;  // as the program asked for it
    std::string commit;    // as the hub resolved it; empty when the hub did not say
    std::string licence;
    std::string licenceUrl;
    std::string downloaded;  // UTC, as "2026-01-31T12:00:00Z"
    std::vector<File> files;

    static constexpr const char* fileName = "manifest.json";

    bool operator==(const PackManifest&) const = default;

    std::string toJson() const;
    // Absent for anything but a manifest as toJson writes it: a damaged manifest means the
    // pack is not installed.
    static std::optional<PackManifest> fromJson(const std::string& text);
    static std::optional<PackManifest> read(const std::string& folder);
    // Writes the manifest into the folder and flushes it to the disk; throws on failure.
    void write(const std::string& folder) const;

    std::uint64_t totalSize() const;
};

}  // namespace tervala::packs
