#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "packs/LoopbackHttpServer.h"
#include "packs/TinyPack.h"
#include "platform/packs/Digest.h"
#include "platform/packs/PackEntry.h"
#include "platform/packs/PackLocations.h"
#include "platform/packs/Sha256.h"
#include "platform/packs/download/PackDownloader.h"
#include "testing/TempFolder.h"

namespace tervala::testing {

// A tiny pack of the model layout, served by a loopback hub the way the Hugging Face hub
// serves a repository: small files directly, the tokenizer models through a redirect that
// carries their SHA-256, and the weights with a digest the catalogue knows.
class PackScene : public ::testing::Test {
protected:
    static constexpr const char* commit = "0123456789abcdef0123456789abcdef01234567";

    // The engine's tiny model, so that an installed pack is one the engine loads.
    PackScene() {
        for (const std::string& name : TinyPack::fileNames()) {
            std::ifstream file(TinyPack::modelFolder() / name, std::ios::binary);
            files[name].assign(std::istreambuf_iterator<char>(file), {});
        }
        entry = entryAt(commit);
    }

    // The catalogue's entry for the pack at a revision; the weights' size and digest are known.
    packs::PackEntry entryAt(const std::string& revision) const {
        packs::PackEntry made{
            .source = "ko",
            .target = "en",
            .repository = "test-org/tiny-marian",
            .revision = revision,
            .licence = "Apache-2.0",
            .licenceUrl = "https://www.apache.org/licenses/LICENSE-2.0",
        };
        for (const char* name : {"config.json", "vocab.json", "source.spm", "target.spm",
                                 "tokenizer_config.json", "model.safetensors"}) {
            made.files.push_back({.name = name});
        }
        made.files.push_back({.name = "generation_config.json", .optional = true});
        made.files[5].size = files.at("model.safetensors").size();
        made.files[5].sha256 = digest(files.at("model.safetensors"));
        return made;
    }

    static std::string digest(const std::string& bytes) {
        packs::Sha256 sha;
        sha.update(bytes);
        return sha.hexDigest();
    }

    static std::string gitBlobId(const std::string& bytes) {
        packs::Digest sha1(packs::Digest::Algorithm::sha1);
        sha1.update("blob " + std::to_string(bytes.size()) + std::string(1, '\0') + bytes);
        return sha1.hexDigest();
    }

    std::string resolvePath(const std::string& name, const std::string& revision = commit) const {
        return "/" + entry.repository + "/resolve/" + revision + "/" + name;
    }

    // Serves every file of the pack at the revision.
    void serveAll(const std::string& revision = commit) {
        for (const auto& [name, body] : files) {
            std::map<std::string, std::string> headers{{"X-Repo-Commit", revision}};
            if (name.ends_with(".spm")) {
                headers["X-Linked-Etag"] = "\"" + digest(body) + "\"";
                headers["X-Linked-Size"] = std::to_string(body.size());
                const std::string stored =
                    std::string("/cdn/").append(revision).append("/").append(name);
                server.serve(stored, body);
                server.redirect(resolvePath(name, revision), stored, headers);
            } else {
                // The git object id, as the hub sends for files outside large-file storage.
                headers["ETag"] = "\"" + gitBlobId(body) + "\"";
                server.serve(resolvePath(name, revision), body, headers);
            }
        }
    }

    packs::PackLocations locations() const {
        return packs::PackLocations({
            .dataHome = home.path + "/data",
            .dataDirs = {home.path + "/system"},
            .hubCache = home.path + "/hub",
        });
    }

    packs::PackDownloader::Options options() const {
        return {.endpoint = server.url(), .stallTimeout = std::chrono::seconds(1)};
    }

    packs::PackDownloader downloader(const packs::PackEntry& of) const {
        return packs::PackDownloader(of, locations(), options());
    }

    std::string installFolder() const { return locations().installFolder(entry); }
    std::string temporaryFolder() const { return locations().temporaryFolder(entry); }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    TempFolder home;
    LoopbackHttpServer server;
    std::map<std::string, std::string> files;
    packs::PackEntry entry;
};

}  // namespace tervala::testing
