#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tervala::testing {

// The floors of the source tree as docs/architecture.md lists them: for each folder, the
// folders and libraries its files may include. Every include of the tree is held against it.
class FloorTable {
public:
    // The rows of the table under the "## Floors" heading of a Markdown text.
    static FloorTable parse(const std::string& markdown);

    // Every include under root that its floor may not make, as "file: include (why)".
    std::vector<std::string> violations(const std::filesystem::path& root) const;

    std::size_t size() const { return floors_.size(); }

private:
    struct Floor {
        std::set<std::string> folders;
        std::set<std::string> libraries;
    };

    // The floor's folder of a path relative to the root: its longest folder in the table.
    std::string floorOf(const std::string& relative) const;
    bool mayInclude(const std::string& from, const std::string& to) const;
    bool mayUse(const std::string& from, const std::string& library) const;
    void check(const std::filesystem::path& root, const std::filesystem::path& file,
               std::vector<std::string>& found) const;

    std::map<std::string, Floor> floors_;
};

}  // namespace tervala::testing
