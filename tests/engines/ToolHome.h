#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"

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
};

}  // namespace tervala::testing
