#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/packs/PackEntry.h"
#include "platform/packs/PackLocations.h"
#include "platform/packs/PackManifest.h"
#include "platform/packs/Sha256.h"

namespace tervala::testing {

// The engine's tiny random Marian model as a pack of its own: its catalogue entry, and the pack
// installed into a data folder with the manifest a download writes.
struct TinyPack {
    static constexpr const char* commit = "fedcba9876543210fedcba9876543210fedcba98";

    static std::filesystem::path modelFolder() {
        return std::filesystem::path(__FILE__).parent_path().parent_path() / "mt/data/tiny";
    }

    static std::vector<std::string> fileNames() {
        return {"config.json",
                "vocab.json",
                "source.spm",
                "target.spm",
                "tokenizer_config.json",
                "model.safetensors",
                "generation_config.json"};
    }

    static packs::PackEntry entry() {
        packs::PackEntry made{.source = "ko",
                              .target = "en",
                              .repository = "test-org/tiny-marian",
                              .revision = commit,
                              .licence = "Apache-2.0",
                              .licenceUrl = "https://www.apache.org/licenses/LICENSE-2.0"};
        for (const std::string& name : fileNames()) {
            made.files.push_back({.name = name, .optional = name == "generation_config.json"});
        }
        return made;
    }

    // Copies the model into the program's own pack folder; returns that folder.
    static std::string install(const packs::PackLocations& locations) {
        const packs::PackEntry pack = entry();
        std::string folder = locations.installFolder(pack);
        std::filesystem::create_directories(folder);
        packs::PackManifest manifest{.repository = pack.repository,
                                     .revision = pack.revision,
                                     .commit = pack.revision,
                                     .licence = pack.licence,
                                     .licenceUrl = pack.licenceUrl,
                                     .downloaded = "2026-01-31T12:00:00Z"};
        for (const std::string& name : fileNames()) {
            const std::filesystem::path file = modelFolder() / name;
            std::filesystem::copy_file(file, std::filesystem::path(folder) / name);
            manifest.files.push_back({.name = name,
                                      .size = std::filesystem::file_size(file),
                                      .sha256 = packs::Sha256::ofFile(file.string())});
        }
        manifest.write(folder);
        return folder;
    }
};

}  // namespace tervala::testing
