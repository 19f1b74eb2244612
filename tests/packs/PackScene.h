#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "packs/LoopbackHttpServer.h"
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

    PackScene() {
        std::string weights;
        for (std::uint32_t i = 0; weights.size() < 200000; ++i) {
            weights += static_cast<char>((i * 2654435761U) >> 24U);
        }
        files = {
            {"config.json", R"({"d_model": 8, "encoder_layers": 1})"},
            {"vocab.json", R"({"</s>": 0, "<unk>": 1, "▁안녕": 2})"},
            {"source.spm", std::string("source model \0\1\2", 16)},
            {"target.spm", std::string("target model \3\4\5", 16)},
            {"tokenizer_config.json", R"({"source_lang": "ko"})"},
            {"model.safetensors", weights},
            {"generation_config.json", R"({"num_beams": 4})"},
        };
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
                // A git object id, as the hub sends for files outside large-file storage.
                headers["ETag"] = "\"1111111111222222222233333333334444444444\"";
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
