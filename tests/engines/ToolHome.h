#pragma once

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

namespace tervala::testing {

// A temporary home folder with executable scripts in its .local/bin, removed afterwards.
class ToolHome {
public:
    ToolHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tervala-home-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(bin());
    }
    ToolHome(const ToolHome&) = delete;
    ToolHome& operator=(const ToolHome&) = delete;
    ~ToolHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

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

    std::string read(const std::string& name) const {
        std::ifstream file(path + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    std::string path;
};

}  // namespace tervala::testing
