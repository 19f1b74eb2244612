#include "platform/packs/PackLocations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/UserFolders.h"
#include "platform/packs/FolderLock.h"

namespace tervala::packs {

namespace {

namespace fs = std::filesystem;

bool isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::vector<std::string> splitPaths(const std::string& list) {
    std::vector<std::string> paths;
    std::istringstream stream(list);
    for (std::string path; std::getline(stream, path, ':');) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        if (!path.empty() && path.front() == '/') {
            paths.push_back(path);
        }
    }
    return paths;
}

bool isCommit(const std::string& text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The commit a ref file of the hub cache names; empty when it names none.
std::string commitOfRef(const std::string& path) {
    std::ifstream file(path);
    std::string commit;
    file >> commit;
    return isCommit(commit) ? commit : std::string();
}

bool usableModel(const std::string& folder) {
    return !folder.empty() && PackLocations::missingFiles(folder).empty();
}

}  // namespace

PackLocations::PackLocations(Roots roots) : roots_(std::move(roots)) {}

PackLocations PackLocations::fromEnvironment(std::string chosenFolder) {
    const std::string home = linuxdesktop::UserFolders::home();
    const std::string dataDirs = linuxdesktop::UserFolders::xdg("XDG_DATA_DIRS", "");
    const std::string hubHome = linuxdesktop::UserFolders::xdg(
        "HF_HOME",
        linuxdesktop::UserFolders::xdg("XDG_CACHE_HOME", home + "/.cache") + "/huggingface");
    return PackLocations({
        .dataHome = linuxdesktop::UserFolders::xdg("XDG_DATA_HOME", home + "/.local/share"),
        .dataDirs = splitPaths(dataDirs.empty() ? "/usr/local/share:/usr/share" : dataDirs),
        .hubCache = linuxdesktop::UserFolders::xdg("HF_HUB_CACHE", hubHome + "/hub"),
        .chosenFolder = std::move(chosenFolder),
    });
}

std::string PackLocations::pairFolder(const std::string& root, const PackEntry& entry) const {
    return root + "/tervala/models/" + entry.pair();
}

std::string PackLocations::installFolder(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/" + entry.folderName();
}

std::string PackLocations::temporaryFolder(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/." + entry.folderName() + ".download";
}

std::string PackLocations::lockFile(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/." + entry.folderName() + ".lock";
}

std::optional<std::string> PackLocations::hubSnapshot(const PackEntry& entry) const {
    if (roots_.hubCache.empty()) {
        return std::nullopt;
    }
    const std::string repository = roots_.hubCache + "/models--" + entry.folderName();
    const std::string commit = isCommit(entry.revision)
                                   ? entry.revision
                                   : commitOfRef(repository + "/refs/" + entry.revision);
    if (commit.empty()) {
        return std::nullopt;
    }
    return repository + "/snapshots/" + commit;
}

std::optional<PackPlace> PackLocations::locate(const PackEntry& entry) const {
    if (usableModel(roots_.chosenFolder)) {
        return PackPlace{roots_.chosenFolder, PackPlace::Origin::chosenFolder};
    }
    if (const std::string own = installFolder(entry); installedManifest(entry, own)) {
        return PackPlace{own, PackPlace::Origin::installed};
    }
    for (const std::string& root : roots_.dataDirs) {
        if (const std::string folder = pairFolder(root, entry) + "/" + entry.folderName();
            usableModel(folder)) {
            return PackPlace{folder, PackPlace::Origin::system};
        }
    }
    if (const auto snapshot = hubSnapshot(entry); snapshot && usableModel(*snapshot)) {
        return PackPlace{*snapshot, PackPlace::Origin::hubCache};
    }
    return std::nullopt;
}

std::optional<PackManifest> PackLocations::installedManifest(const PackEntry& entry,
                                                             const std::string& folder) {
    auto manifest = PackManifest::read(folder);
    if (!manifest || manifest->repository != entry.repository ||
        manifest->revision != entry.revision) {
        return std::nullopt;
    }
    const auto complete = [&](const PackManifest::File& file) {
        std::error_code error;
        return fs::file_size(folder + "/" + file.name, error) == file.size && !error;
    };
    const auto listed = [&](const PackEntry::File& file) {
        return file.optional ||
               std::any_of(manifest->files.begin(), manifest->files.end(),
                           [&](const PackManifest::File& f) { return f.name == file.name; });
    };
    if (!std::all_of(manifest->files.begin(), manifest->files.end(), complete) ||
        !std::all_of(entry.files.begin(), entry.files.end(), listed)) {
        return std::nullopt;
    }
    return manifest;
}

std::vector<std::string> PackLocations::missingFiles(const std::string& folder) {
    std::vector<std::string> missing;
    for (const char* name : {"config.json", "vocab.json", "source.spm", "target.spm"}) {
        if (!isFile(folder + "/" + name)) {
            missing.emplace_back(name);
        }
    }
    if (!isFile(folder + "/model.safetensors") && !isFile(folder + "/pytorch_model.bin")) {
        missing.emplace_back("model.safetensors or pytorch_model.bin");
    }
    return missing;
}

bool PackLocations::removeInstalled(const PackEntry& entry) const {
    const std::string folder = installFolder(entry);
    if (!fs::exists(pairFolder(roots_.dataHome, entry))) {
        return false;
    }
    const auto lock = FolderLock::tryLock(lockFile(entry));
    if (!lock) {
        throw std::runtime_error("a download of " + entry.repository + " is running");
    }
    // The manifest goes first, so that a removal cut short never leaves a pack that looks whole.
    fs::remove(folder + "/" + PackManifest::fileName);
    const bool removedPack = fs::remove_all(folder) > 0;
    const bool removedDownload = fs::remove_all(temporaryFolder(entry)) > 0;
    return removedPack || removedDownload;
}

}  // namespace tervala::packs
