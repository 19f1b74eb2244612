#pragma once

#include <map>
#include <set>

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
    bool createDirectories(const std::string& path) override {
        directories.insert(path);
        return true;
    }
    bool removeFile(const std::string& path) override {
        removed.push_back(path);
        return files.erase(path) > 0;
    }
    std::optional<std::string> readFile(const std::string& path, std::size_t limit) const override {
        auto found = files.find(path);
        return found == files.end() ? std::nullopt
                                    : std::optional(found->second.contents.substr(0, limit));
    }

    std::string home = "/Users/tester";
    std::map<std::string, File> files;
    std::set<std::string> directories;
    std::vector<std::string> removed;  // every removal asked for, in order
};

}  // namespace tervala::sim
