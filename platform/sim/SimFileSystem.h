#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace tervala::sim {

// Files in memory, in a Mac-like home folder.
class SimFileSystem final : public FileSystem {
public:
    struct File {
        std::string contents;
        bool executable = false;
    };

    std::string homeDirectory() const override { return home; }
    std::string applicationSupportDirectory() const override {
        return home + "/Library/Application Support";
    }
    bool isExecutableFile(const std::string& path) const override {
        auto found = files.find(path);
        return found != files.end() && found->second.executable;
    }
    bool createDirectories(const std::string&) override { return true; }
    bool removeFile(const std::string& path) override { return files.erase(path) > 0; }
    std::optional<std::string> readFile(const std::string& path, std::size_t limit) const override {
        auto found = files.find(path);
        return found == files.end() ? std::nullopt
                                    : std::optional(found->second.contents.substr(0, limit));
    }

    std::string home = "/Users/tester";
    std::map<std::string, File> files;
};

}  // namespace tervala::sim
