#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/packs/PackEntry.h"
#include "platform/packs/PackManifest.h"
#include "platform/packs/PackPlace.h"

namespace tervala::packs {

// Where packs are looked for and where the program installs them. The first usable one wins:
// the folder the user chose, the program's own pack, a system pack, the hub cache's snapshot.
class PackLocations {
public:
    struct Roots {
        std::string dataHome;               // $XDG_DATA_HOME, else ~/.local/share
        std::vector<std::string> dataDirs;  // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
        std::string hubCache;  // $HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub
        std::string chosenFolder;  // the user's own model folder; empty when none was chosen
    };

    explicit PackLocations(Roots roots);
    // The roots the environment gives, as the XDG and Hugging Face conventions read it.
    static PackLocations fromEnvironment(std::string chosenFolder);

    const Roots& roots() const { return roots_; }
    // The same places with another folder of the user's; empty for none.
    PackLocations withChosenFolder(std::string folder) const;

    // ~/.local/share/tervala/models/ko-en/Helsinki-NLP--opus-mt-ko-en
    std::string installFolder(const PackEntry& entry) const;
    // The sibling the download fills before it is renamed into place.
    std::string temporaryFolder(const PackEntry& entry) const;
    // The file whose lock the one process changing the entry's pack holds.
    std::string lockFile(const PackEntry& entry) const;
    // The hub cache's snapshot folder of the entry's revision, whether or not it exists.
    std::optional<std::string> hubSnapshot(const PackEntry& entry) const;

    std::optional<PackPlace> locate(const PackEntry& entry) const;

    // The manifest of a complete pack the program installed in folder for the entry; absent
    // when the manifest is missing or damaged, is of another revision, or a file is missing.
    static std::optional<PackManifest> installedManifest(const PackEntry& entry,
                                                         const std::string& folder);
    // The model files a folder lacks; empty when it holds a model the engine can load.
    static std::vector<std::string> missingFiles(const std::string& folder);

    // Removes the program's own pack of the entry and any unfinished download of it: the files
    // the program wrote there, by name and never through a link, then each folder once empty;
    // tells whether there was anything to remove. Throws std::runtime_error (a download of it is
    // running, or a link stands in a folder's place) and std::filesystem::filesystem_error.
    bool removeInstalled(const PackEntry& entry) const;

private:
    std::string pairFolder(const std::string& root, const PackEntry& entry) const;

    Roots roots_;
};

}  // namespace tervala::packs
