/*
 * Finds a usable pack for a catalogue entry and names the folders the program installs into, all
 * derived from one set of roots. The search tries the roots in a fixed order: the program's own
 * folder must agree with its manifest, while the other places need only the model files. Nothing
 * is cached, so each search reads the disk afresh. Removal holds the entry's lock while it
 * deletes, and takes the manifest away before the files it lists.
 */
#include "platform/packs/PackLocations.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/linux/UserFolders.h"
#include "platform/packs/FolderLock.h"

namespace tervala::packs {

namespace {

namespace fs = std::filesystem;

// Follows links, which a hub snapshot needs because its files are normally links into the cache's
// blobs. A path that cannot be examined counts as no file.
bool isFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Keeps absolute paths only and trims trailing slashes, but leaves the root itself:
// "/usr/share/:share::/" gives "/usr/share" and "/".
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
    // Only a regular file is read: a pipe in its place would block the reading forever.
    if (!isFile(path)) {
        return {};
    }
    std::ifstream file(path);
    std::string commit;
    // Reading one word drops the newline that ends the ref file.
    file >> commit;
    return isCommit(commit) ? commit : std::string();
}

// The weights converted for the engine, one file per precision, which it keeps beside the pack's
// own files.
constexpr std::array convertedWeights = {"model.tervala-int8", "model.tervala-fp32",
                                         "model.tervala-fp16"};

// Removes the files the program writes into a pack folder, each by its name so that a link is
// removed itself and never followed, then the folder when nothing else is left in it.
bool removeOwnFiles(const PackEntry& entry, const std::string& folder) {
    // symlink_status looks at the folder's own name, so a link there is reported as a link and
    // refused below, not followed.
    const fs::file_status status = fs::symlink_status(folder);
    if (!fs::exists(status)) {
        return false;
    }
    if (!fs::is_directory(status)) {
        throw std::runtime_error(folder + " is not a folder the program made (" +
                                 (fs::is_symlink(status) ? "a link" : "a file") +
                                 "); it is left alone");
    }
    // The manifest goes first, so that a removal cut short never leaves a pack that looks whole.
    bool removed = fs::remove(folder + "/" + PackManifest::fileName);
    for (const PackEntry::File& file : entry.files) {
        // The call stands left of the || so that it runs even when something was already removed.
        removed = fs::remove(folder + "/" + file.name) || removed;
    }
    for (const char* converted : convertedWeights) {
        removed = fs::remove(folder + "/" + converted) || removed;
    }
    // A folder that still holds other files is an expected outcome: with the error code, remove
    // returns false and leaves it, where the other overload would throw.
    std::error_code notEmpty;
    return fs::remove(folder, notEmpty) || removed;
}

// An empty name means no folder was chosen; without this test the files would be looked for in the
// root directory.
bool usableModel(const std::string& folder) {
    return !folder.empty() && PackLocations::missingFiles(folder).empty();
}

}  // namespace

PackLocations::PackLocations(Roots roots) : roots_(std::move(roots)) {}

PackLocations PackLocations::fromEnvironment(std::string chosenFolder) {
    const std::string home = linuxdesktop::UserFolders::home();
    const std::string dataDirs = linuxdesktop::UserFolders::xdg("XDG_DATA_DIRS", "");
    // The fallbacks nest from the inside out: with XDG_CACHE_HOME at /c and neither Hugging Face
    // variable set, the hub cache becomes /c/huggingface/hub.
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

PackLocations PackLocations::withChosenFolder(std::string folder) const {
    Roots roots = roots_;
    roots.chosenFolder = std::move(folder);
    return PackLocations(std::move(roots));
}

std::string PackLocations::pairFolder(const std::string& root, const PackEntry& entry) const {
    return root + "/tervala/models/" + entry.pair();
}

std::string PackLocations::installFolder(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/" + entry.folderName();
}

// Shares its parent with the install folder, since a rename into place needs both on one file
// system.
std::string PackLocations::temporaryFolder(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/." + entry.folderName() + ".download";
}

// Lies beside both folders rather than inside one, so removing or renaming them leaves the lock
// file in place.
std::string PackLocations::lockFile(const PackEntry& entry) const {
    return pairFolder(roots_.dataHome, entry) + "/." + entry.folderName() + ".lock";
}

std::optional<std::string> PackLocations::hubSnapshot(const PackEntry& entry) const {
    if (roots_.hubCache.empty()) {
        return std::nullopt;
    }
    const std::string repository = roots_.hubCache + "/models--" + entry.folderName();
    // A full commit id names its snapshot directly. A branch such as "main" is looked up in
    // refs/main, whose commit then names the snapshot; without a valid ref there is no snapshot to
    // name.
    const std::string commit = isCommit(entry.revision)
                                   ? entry.revision
                                   : commitOfRef(repository + "/refs/" + entry.revision);
    if (commit.empty()) {
        return std::nullopt;
    }
    return repository + "/snapshots/" + commit;
}

std::optional<PackPlace> PackLocations::locate(const PackEntry& entry) const {
    // A chosen folder that lacks model files does not end the search; the next places are tried.
    if (usableModel(roots_.chosenFolder)) {
        return PackPlace{roots_.chosenFolder, PackPlace::Origin::chosenFolder};
    }
    // Here the manifest decides, not just the files, so a pack of another revision is passed over
    // even if the engine could load it.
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
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) {
        return std::nullopt;
    }
    auto manifest = PackManifest::read(folder);
    // The revision is compared as it was asked for, not as the resolved commit, so changing it in
    // the catalogue makes an older pack count as not installed.
    if (!manifest || manifest->repository != entry.repository ||
        manifest->revision != entry.revision) {
        return std::nullopt;
    }
    // The program's own pack holds regular files only, never links to elsewhere.
    const auto complete = [&](const PackManifest::File& file) {
        const std::string path = folder + "/" + file.name;
        std::error_code error;
        // Sizes are compared and digests are not recomputed. The error is tested last because
        // file_size sets it.
        return fs::is_regular_file(fs::symlink_status(path, error)) &&
               fs::file_size(path, error) == file.size && !error;
    };
    // The check runs both ways: what the manifest lists must be on disk, and what the entry
    // requires must be in the manifest. An optional file such as generation_config.json may be
    // absent from the manifest, config.json may not.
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
    // Either weights format will do, so lacking both adds a single item that names the two.
    if (!isFile(folder + "/model.safetensors") && !isFile(folder + "/pytorch_model.bin")) {
        missing.emplace_back("model.safetensors or pytorch_model.bin");
    }
    return missing;
}

bool PackLocations::removeInstalled(const PackEntry& entry) const {
    // Opening the lock file does not create its parent folder, so without this test an entry that
    // was never downloaded would throw instead of returning false.
    if (!fs::exists(pairFolder(roots_.dataHome, entry))) {
        return false;
    }
    // Lives until the function returns, so it covers both removals.
    const auto lock = FolderLock::tryLock(lockFile(entry));
    if (!lock) {
        throw std::runtime_error("a download of " + entry.repository + " is running");
    }
    // The results are kept in two variables because joining the calls with || would skip the
    // second once the first removed something.
    const bool removedPack = removeOwnFiles(entry, installFolder(entry));
    const bool removedDownload = removeOwnFiles(entry, temporaryFolder(entry));
    return removedPack || removedDownload;
}

}  // namespace tervala::packs
