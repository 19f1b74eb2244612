/*
 * Asks the hub what a pack consists of, gathers the files in a temporary folder and moves that
 * folder into place once everything in it has passed its checks. measure() turns the catalogue
 * entry into a plan, tied to one commit where the hub names it. download() takes the lock, then
 * either installs a download that had already finished or goes through the plan file by file, with
 * fetch() deciding what can be reused and transfer() receiving the rest. The manifest is written
 * after the last file, so a temporary folder without one holds partial work. The kind of an error
 * decides whether that work is kept.
 */
#include "platform/packs/download/PackDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "mt/Engine.h"
#include "platform/packs/FileWriter.h"
#include "platform/packs/GitBlobId.h"
#include "platform/packs/Sha256.h"
#include "platform/packs/download/HttpClient.h"
#include "platform/packs/download/PackDownloadError.h"

namespace tervala::packs {

namespace {

namespace fs = std::filesystem;
using Kind = PackDownloadError::Kind;

// Accepts only a full id of 40 lowercase hex digits, so a branch name or a shortened id is never
// taken for a commit.
bool isCommit(const std::string& text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// An entity tag without its quotes and weak mark, in lowercase.
std::string tagValue(const HttpClient::Response& response, const char* name) {
    // For example, W/"ABC1" becomes abc1. A missing header stays empty, which the callers' format
    // checks then turn away.
    std::string tag = response.header(name);
    if (tag.starts_with("W/")) {
        tag.erase(0, 2);
    }
    tag.erase(std::remove(tag.begin(), tag.end(), '"'), tag.end());
    std::transform(tag.begin(), tag.end(), tag.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tag;
}

// The SHA-256 the hub sends for a file kept in large-file storage: its X-Linked-Etag, or the
// ETag where that is a SHA-256 itself.
std::string hubDigest(const HttpClient::Response& response) {
    for (const char* name : {"x-linked-etag", "etag"}) {
        if (std::string tag = tagValue(response, name); Sha256::isHexDigest(tag)) {
            return tag;
        }
    }
    return {};
}

// The git object id the hub sends as the ETag of a file outside large-file storage.
std::string hubBlobId(const HttpClient::Response& response) {
    std::string tag = tagValue(response, "etag");
    return GitBlobId::isId(tag) ? tag : std::string();
}

std::optional<std::uint64_t> hubSize(const HttpClient::Response& response,
                                     const std::string& name) {
    // The length of the final response goes first; x-linked-size is the fallback. With neither,
    // the size stays unknown and transfer() applies its fixed limit.
    if (response.contentLength) {
        return response.contentLength;
    }
    const std::string linked = response.header("x-linked-size");
    if (linked.empty()) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(linked.data(), linked.data() + linked.size(), size);
    // The whole text must be a number: "12x" stops early and a value beyond 64 bits sets an error,
    // and both are refused rather than used in part.
    if (error != std::errc() || end != linked.data() + linked.size()) {
        throw PackDownloadError(Kind::integrity, "the hub gives " + name + " a size of \"" +
                                                     linked.substr(0, 40) +
                                                     "\" bytes, which is not a usable number");
    }
    return size;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // Fills a local struct, where gmtime would share a static one between threads.
    gmtime_r(&now, &parts);
    char text[32] = "";
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// What an earlier attempt left of a file: a regular file's size, else nothing. Anything else at
// the name (a link, a pipe) is removed, never followed.
std::uint64_t sizeOnDisk(const std::string& path) {
    std::error_code error;
    // symlink_status looks at the name itself; status would follow a link and report its target.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        return 0;
    }
    if (!fs::is_regular_file(status)) {
        // Without an error code this throws on failure, and download() turns that into a disk
        // error.
        fs::remove(path);
        return 0;
    }
    const auto size = fs::file_size(path, error);
    return error ? 0 : size;
}

// The program writes only into folders of its own; a link in their place is left alone.
void refuseLink(const std::string& folder) {
    std::error_code error;
    // A folder that does not exist yet passes.
    if (fs::is_symlink(fs::symlink_status(folder, error))) {
        throw PackDownloadError(Kind::disk, folder +
                                                " is a link, not a folder of the program's own; "
                                                "it is left alone. Remove it and download again");
    }
}

// Makes a rename survive a power cut.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Done as far as possible: the rename has already happened, so a failure here is not reported.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Must be called straight after the failed call, while errno still holds its reason.
[[noreturn]] void failToMove(const std::string& from, const std::string& to) {
    throw PackDownloadError(Kind::disk, "cannot move " + from + " to " + to + ": " +
                                            std::generic_category().message(errno));
}

}  // namespace

// A file of unknown size counts as 0, so sizes of 100, unknown and 50 give 150, and the total is
// then a lower bound.
std::uint64_t PackDownloader::Plan::totalSize() const {
    std::uint64_t total = 0;
    for (const File& file : files) {
        total += file.size.value_or(0);
    }
    return total;
}

PackDownloader::PackDownloader(PackEntry entry, PackLocations locations, Options options)
    : entry_(std::move(entry)), locations_(std::move(locations)), options_(std::move(options)) {}

std::string PackDownloader::environmentEndpoint() {
    // The program never changes its environment, and getenv races only with setenv.
    const char* value = std::getenv("HF_ENDPOINT");  // NOLINT(concurrency-mt-unsafe)
    std::string endpoint = value && *value ? value : "https://huggingface.co";
    // fileUrl() adds its own slash, so one left here would be doubled.
    while (endpoint.ends_with('/')) {
        endpoint.pop_back();
    }
    return endpoint;
}

std::string PackDownloader::fileUrl(const std::string& revision, const std::string& name) const {
    return options_.endpoint + "/" + entry_.repository + "/resolve/" + revision + "/" + name;
}

HttpClient::Options PackDownloader::clientOptions() const {
    return {.stallTimeout = options_.stallTimeout,
            .minimumSpeed = options_.minimumSpeed,
            .speedWindow = options_.speedWindow,
            .stop = options_.stop};
}

// Sends one header request per file, in the order of the catalogue. Values from the catalogue take
// precedence over the hub's, so the hub cannot replace a digest or size the catalogue fixes.
PackDownloader::Plan PackDownloader::measure() const {
    const HttpClient client(clientOptions());
    Plan plan;
    std::string revision = entry_.revision;
    for (const PackEntry::File& file : entry_.files) {
        HttpClient::Response response;
        try {
            response = client.head(fileUrl(revision, file.name));
        } catch (const PackDownloadError& error) {
            // Only an optional file that is not there is left out of the plan; any other failure
            // ends the measuring, since the plan would be incomplete.
            if (file.optional && error.status() == 404) {
                continue;
            }
            throw;
        }
        // Every later file comes from the commit the hub named for the first one.
        if (const std::string commit = response.header("x-repo-commit");
            plan.commit.empty() && isCommit(commit)) {
            // Changing revision as well ties the later requests, and this file's own URL below, to
            // the commit. If the branch moves meanwhile, the pack still does not mix two versions.
            // Without a valid commit header the catalogue's revision stays in use.
            plan.commit = revision = commit;
        }
        plan.files.push_back({
            .name = file.name,
            .url = fileUrl(revision, file.name),
            .size = file.size ? file.size : hubSize(response, file.name),
            .sha256 = file.sha256.empty() ? hubDigest(response) : file.sha256,
            .gitBlobId = hubBlobId(response),
        });
    }
    return plan;
}

PackManifest PackDownloader::download() const {
    return download(measure());
}

PackManifest PackDownloader::download(const Plan& plan) const {
    const std::string temporary = locations_.temporaryFolder(entry_);
    // The lock and the link checks stand outside the try block on purpose. Their errors are not
    // resumable, so inside it a busy error would delete the folder another download is filling.
    // The lock is held until this method returns or throws.
    const FolderLock held = lock();
    refuseLink(temporary);
    refuseLink(locations_.installFolder(entry_));
    try {
        // A valid manifest here means an earlier run stopped between writing it and the rename, so
        // only the load check and the move remain.
        if (auto finished = finishedDownload()) {
            checkLoads(temporary);
            install();
            return *finished;
        }
        return downloadFiles(plan);
    } catch (const PackDownloadError& error) {
        // After a network error, a timeout or a cancel the files stay for the next attempt. After
        // any other kind they go, so that damaged data is not picked up again. A failure of the
        // removal is ignored to let the first error through.
        if (!error.resumable()) {
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
        }
        throw;
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw PackDownloadError(Kind::disk, error.what());
    }
}

FolderLock PackDownloader::lock() const {
    const std::string file = locations_.lockFile(entry_);
    // Runs before the try block of download(), so file system errors are turned into disk errors
    // here. An empty result is not an error of that sort: it means the lock is held elsewhere.
    auto lock = [&] {
        try {
            fs::create_directories(fs::path(file).parent_path());
            return FolderLock::tryLock(file);
        } catch (const std::exception& error) {
            throw PackDownloadError(Kind::disk, error.what());
        }
    }();
    if (!lock) {
        throw PackDownloadError(Kind::busy,
                                "another download of " + entry_.repository + " is running");
    }
    return std::move(*lock);
}

std::optional<PackManifest> PackDownloader::finishedDownload() const {
    return PackLocations::installedManifest(entry_, locations_.temporaryFolder(entry_));
}

void PackDownloader::prepareTemporaryFolder() const {
    const std::string temporary = locations_.temporaryFolder(entry_);
    // A manifest there is a pack swapped out of place, or a finished download of another
    // revision: nothing to continue.
    if (fs::exists(fs::symlink_status(temporary + "/" + PackManifest::fileName))) {
        fs::remove_all(temporary);
    }
    // Does nothing if the folder exists, so partial files in it stay for fetch() to continue.
    fs::create_directory(temporary);
}

// The order matters: files, manifest, load check, install. Each step relies on the one before, and
// only the last touches the installed pack.
PackManifest PackDownloader::downloadFiles(const Plan& plan) const {
    prepareTemporaryFolder();
    PackManifest manifest{
        .repository = entry_.repository,
        .revision = entry_.revision,
        .commit = plan.commit,
        .licence = entry_.licence,
        .licenceUrl = entry_.licenceUrl,
    };
    const std::uint64_t total = plan.totalSize();
    std::uint64_t done = 0;
    for (const Plan::File& file : plan.files) {
        const Received received = fetch(file, done, total);
        // Counts reused files as well, so the progress of the next file starts from the right
        // place.
        done += received.size;
        manifest.files.push_back({file.name, received.size, received.sha256});
    }
    manifest.downloaded = utcNow();
    manifest.write(locations_.temporaryFolder(entry_));
    checkLoads(locations_.temporaryFolder(entry_));
    install();
    return manifest;
}

// Brings one file to its full, checked state, from whatever an earlier attempt left. Of an
// expected 1000 bytes, 400 on disk are continued from byte 400, 1200 are deleted, and 1000 are
// kept if their digest matches. The checks that follow apply to each path alike.
PackDownloader::Received PackDownloader::fetch(const Plan::File& file, std::uint64_t doneBefore,
                                               std::uint64_t total) const {
    const std::string path = locations_.temporaryFolder(entry_) + "/" + file.name;
    std::uint64_t offset = sizeOnDisk(path);
    // Only a file whose digest is known is continued, so that the joined bytes are checked.
    if (offset > 0 && (file.sha256.empty() || !file.size || offset > *file.size ||
                       (offset == *file.size && Sha256::ofFile(path) != file.sha256))) {
        fs::remove(path);
        offset = 0;
    }
    // A complete file has just been hashed above and needs no request. An expected size of 0 still
    // goes to transfer(), which creates the empty file.
    Received received = file.size && offset == *file.size && offset > 0
                            ? Received{offset, file.sha256}
                            : transfer(file, offset, doneBefore, total);
    if (file.size && received.size != *file.size) {
        throw PackDownloadError(Kind::integrity,
                                file.name + " has " + std::to_string(received.size) +
                                    " bytes, not the " + std::to_string(*file.size) + " expected");
    }
    if (!file.sha256.empty() && received.sha256 != file.sha256) {
        throw PackDownloadError(Kind::integrity, file.name + " is damaged: its SHA-256 is " +
                                                     received.sha256 + ", not " + file.sha256);
    }
    // The git id is the substitute where no SHA-256 is known. It is computed from the file on
    // disk, so it needs the writer of transfer() to be done.
    if (file.sha256.empty() && !file.gitBlobId.empty()) {
        if (const std::string id = GitBlobId::ofFile(path); id != file.gitBlobId) {
            throw PackDownloadError(
                Kind::integrity,
                file.name + " is damaged: its git object id is " + id + ", not " + file.gitBlobId);
        }
    }
    return received;
}

// Receives a file from offset on and returns its whole size and digest. When continuing, the bytes
// on disk are hashed first, so that the digest covers both parts.
PackDownloader::Received PackDownloader::transfer(const Plan::File& file, std::uint64_t offset,
                                                  std::uint64_t doneBefore,
                                                  std::uint64_t total) const {
    const std::string path = locations_.temporaryFolder(entry_) + "/" + file.name;
    Sha256 sha;
    if (offset > 0 && !sha.updateFromFile(path)) {
        offset = 0;
    }
    auto writer = std::make_unique<FileWriter>(
        path, offset > 0 ? FileWriter::Mode::append : FileWriter::Mode::create);
    // A server that sends more than it announced is cut off there, never left to fill the disk.
    const std::uint64_t limit = file.size.value_or(unannouncedSizeLimit);
    std::uint64_t received = offset;
    // The status is looked at only with the first piece: a restart on a later one would throw away
    // bytes just received.
    bool first = true;
    bool tooLong = false;
    const HttpClient::BodySink sink = [&](long status, std::string_view bytes) {
        if (first && offset > 0 && status != 206) {
            // The server ignored the range and sends the whole file: start it over.
            writer = std::make_unique<FileWriter>(path, FileWriter::Mode::create);
            sha = Sha256();
            received = 0;
        }
        first = false;
        // Subtracting avoids an overflow that adding could cause, and received never exceeds
        // limit: fetch() continues only files below their known size. With a limit of 1000 and 900
        // received, 100 more bytes pass and 101 do not.
        tooLong = bytes.size() > limit - received;
        if (tooLong || options_.stop.stop_requested() || !writer->write(bytes)) {
            return false;
        }
        // Digest and count grow only after a successful write, so they describe what the writer
        // accepted.
        sha.update(bytes);
        received += bytes.size();
        if (options_.onProgress) {
            options_.onProgress({doneBefore + received, total, file.name});
        }
        return true;
    };
    HttpClient(clientOptions()).get(file.url, offset, sink);
    // get() returns normally when the sink ends the transfer, so the possible reasons are told
    // apart here, the user's wish first.
    if (options_.stop.stop_requested()) {
        throw PackDownloadError(Kind::cancelled, "the download was cancelled");
    }
    if (tooLong) {
        throw PackDownloadError(Kind::integrity, "the server sent more of " + file.name +
                                                     " than the " + std::to_string(limit) +
                                                     " bytes " +
                                                     (file.size ? "announced" : "allowed for it"));
    }
    // Must succeed before the file counts as received; otherwise the manifest could vouch for data
    // that never reached the disk.
    if (!writer->sync()) {
        throw PackDownloadError(Kind::disk, writer->error());
    }
    return {received, sha.hexDigest()};
}

void PackDownloader::checkLoads(const std::string& folder) const {
    // Loads the engine only to see whether it can; the result is dropped at the end. As this runs
    // before install(), a pack that cannot be used never replaces a working one.
    const mt::Expected<mt::Engine> engine = mt::Engine::load(
        folder, {.sourceLanguage = entry_.source, .targetLanguage = entry_.target});
    if (!engine) {
        throw PackDownloadError(Kind::integrity,
                                "the downloaded pack cannot be used: " + engine.error().message());
    }
}

void PackDownloader::install() const {
    const std::string temporary = locations_.temporaryFolder(entry_);
    const std::string folder = locations_.installFolder(entry_);
    // Enough when nothing is installed yet or the target is an empty folder; rename refuses a
    // folder with content, with EEXIST or ENOTEMPTY.
    if (std::rename(temporary.c_str(), folder.c_str()) != 0) {
        if (errno != EEXIST && errno != ENOTEMPTY) {
            failToMove(temporary, folder);
        }
        // The previous pack and the new one trade places in one step.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) !=
            0) {
            failToMove(temporary, folder);
        }
        // After the exchange the temporary name holds the previous pack, so this deletes the old
        // one, not the new.
        fs::remove_all(temporary);
    }
    syncFolder(fs::path(folder).parent_path().string());
}

}  // namespace tervala::packs
