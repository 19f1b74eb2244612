#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/TempFolder.h"

namespace tervala::testing {

// A temporary home folder with executable scripts in its .local/bin, removed afterwards.
class ToolHome : public TempFolder {
public:
    ToolHome() { std::filesystem::create_directories(bin()); }

    std::string bin() const { return path + "/.local/bin"; }

    // Writes a shell script; the folder defaults to .local/bin.
    std::string script(const std::string& name, const std::string& body,
                       std::string folder = {}) const {
        if (folder.empty()) {
            folder = bin();
        }
        std::filesystem::create_directories(folder);
        std::string file = folder + "/" + name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    // Where the runner keeps a run's files (the codex answer file).
    std::string workFolder() const { return path + "/support/Ondara/ai"; }
    std::vector<std::string> leftInWorkFolder() const {
        std::vector<std::string> names;
        std::error_code absent;
        for (const auto& entry : std::filesystem::directory_iterator(workFolder(), absent)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

}  // namespace tervala::testing
