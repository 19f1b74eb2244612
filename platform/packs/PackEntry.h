#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tervala::packs {

// One model the program offers for a language pair: a Hugging Face repository at a fixed
// revision and the files a pack of it holds.
struct PackEntry {
    struct File {
        std::string name;
        // What the pinned revision's file is, where known ahead of the download.
        std::optional<std::uint64_t> size;
        std::string sha256;
        // A file the engine reads when it is there and does without otherwise.
        bool optional = false;
    };

    std::string source;  // "ko"
    std::string target;  // "en"
    std::string repository;
    std::string revision;
    std::string licence;
    std::string licenceUrl;
    std::vector<File> files;

    // "ko-en": the folder of the pair's packs.
    std::string pair() const { return source + "-" + target; }
    // "Helsinki-NLP--opus-mt-ko-en": the repository as one folder name, as the hub's cache
    // writes it.
    std::string folderName() const;
    // The sum of the sizes known ahead of the download.
    std::optional<std::uint64_t> knownSize() const;
};

}  // namespace tervala::packs
