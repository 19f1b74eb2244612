#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/packs/FolderLock.h"
#include "platform/packs/PackEntry.h"
#include "platform/packs/PackLocations.h"
#include "platform/packs/PackManifest.h"
#include "platform/packs/download/HttpClient.h"

namespace tervala::packs {

// How far a download is, for a progress bar: bytes of the whole pack.
struct PackProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::string file;  // the file being received
};

// Downloads a pack from the Hugging Face hub into the program's own pack folder: every file
// checked against its SHA-256, the pack assembled in a temporary sibling folder and renamed
// into place only once complete, so that the previous pack stays usable until then. A cut or
// stalled download is continued from where it stopped by the next one. Blocking: it runs on
// a worker thread and is cancelled through the stop token.
class PackDownloader {
public:
    struct Options {
        // The hub's address: $HF_ENDPOINT, else https://huggingface.co.
        std::string endpoint = environmentEndpoint();
        // A server that sends nothing for this long ends the download with an error, and so
        // does one that sends fewer than minimumSpeed bytes a second over speedWindow.
        std::chrono::seconds stallTimeout{30};
        std::uint64_t minimumSpeed = 1024;
        std::chrono::seconds speedWindow{30};
        // Called on the downloading thread as bytes arrive.
        std::function<void(const PackProgress&)> onProgress;
        std::stop_token stop;
    };

    // What the hub says the pack is, asked before its files are fetched.
    struct Plan {
        struct File {
            std::string name;
            std::string url;
            std::optional<std::uint64_t> size;
            std::string sha256;  // expected; empty when neither the catalogue nor the hub says
            // Expected of a file outside large-file storage, whose ETag is its git object id.
            std::string gitBlobId;
        };
        std::string commit;  // the commit the hub resolved the revision to; may be empty
        std::vector<File> files;

        std::uint64_t totalSize() const;
    };

    PackDownloader(PackEntry entry, PackLocations locations, Options options);

    static std::string environmentEndpoint();

    // Asks the hub for each file's size and digest, without fetching it.
    Plan measure() const;
    // Downloads the plan's files and installs the pack; returns its manifest. Throws
    // PackDownloadError; what cannot be continued later is removed before it throws. One
    // download of a pack runs at a time; another one meanwhile ends at once as busy.
    PackManifest download(const Plan& plan) const;
    // Measures, then downloads; a download that had finished but was not yet renamed into
    // place is installed without fetching anything.
    PackManifest download() const;

private:
    struct Received {
        std::uint64_t size = 0;
        std::string sha256;
    };

    // A file the hub gives no size for may be at most this long: only small files come so.
    static constexpr std::uint64_t unannouncedSizeLimit = std::uint64_t{64} << 20U;

    HttpClient::Options clientOptions() const;
    FolderLock lock() const;
    std::string fileUrl(const std::string& revision, const std::string& name) const;
    std::optional<PackManifest> finishedDownload() const;
    void prepareTemporaryFolder() const;
    PackManifest downloadFiles(const Plan& plan) const;
    Received fetch(const Plan::File& file, std::uint64_t doneBefore, std::uint64_t total) const;
    Received transfer(const Plan::File& file, std::uint64_t offset, std::uint64_t doneBefore,
                      std::uint64_t total) const;
    // Throws unless the engine can load the folder: every file parses and no tensor is missing.
    void checkLoads(const std::string& folder) const;
    void install() const;

    PackEntry entry_;
    PackLocations locations_;
    Options options_;
};

}  // namespace tervala::packs
