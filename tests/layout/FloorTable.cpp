#include "layout/FloorTable.h"

#include <fstream>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string_view>

namespace tervala::testing {

namespace fs = std::filesystem;

namespace {

// The source folders whose files are checked; a missing one is skipped.
const std::vector<std::string> sourceFolders{"support", "Tervala", "platform", "tools",
                                             "tests",   "bench",   "fuzz",     "mt"};
constexpr const char* everyFolder = "every folder";
constexpr const char* anyLibrary = "any library";

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> found;
    std::stringstream stream(row);
    std::string cell;
    std::getline(stream, cell, '|');
    while (std::getline(stream, cell, '|')) {
        found.push_back(cell);
    }
    return found;
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" `");
    const auto end = text.find_last_not_of(" `");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::vector<std::string> entries(const std::string& cell) {
    std::vector<std::string> found;
    std::stringstream stream(cell);
    std::string entry;
    while (std::getline(stream, entry, ',')) {
        if (!trimmed(entry).empty()) {
            found.push_back(trimmed(entry));
        }
    }
    return found;
}

// The library an angle-bracket include belongs to, by its path.
std::string libraryOf(const std::string& header) {
    static const std::vector<std::pair<std::string, std::string>> prefixes{
        {"unicode/", "ICU"},      {"nlohmann/", "JSON"},    {"CLI/", "CLI11"},
        {"gtest/", "GoogleTest"}, {"gmock/", "GoogleTest"}, {"benchmark/", "Google Benchmark"},
        {"fuzzer/", "libFuzzer"}};
    // Qt's headers go by their class names (<QWidget>) or under their modules (<QtCore/...>).
    if (header.starts_with('Q')) {
        return "Qt";
    }
    if (header.find_first_of("/.") == std::string::npos) {
        return "standard library";
    }
    for (const auto& [prefix, library] : prefixes) {
        if (header.starts_with(prefix)) {
            return library;
        }
    }
    return "system headers";
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text += part;
    }
    return text;
}

bool isSource(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc";
}

}  // namespace

FloorTable FloorTable::parse(const std::string& markdown) {
    FloorTable table;
    std::stringstream stream(markdown);
    std::string line;
    bool inSection = false;
    while (std::getline(stream, line)) {
        if (line.starts_with("#")) {
            inSection = line == "## Floors";
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (!inSection || row.size() < 3 || row[1].find('`') == std::string::npos) {
            continue;
        }
        Floor& floor = table.floors_[trimmed(row[1])];
        for (const std::string& entry : entries(row[2])) {
            const bool isFolder = row[2].find('`' + entry + '`') != std::string::npos;
            (isFolder || entry == everyFolder ? floor.folders : floor.libraries).insert(entry);
        }
    }
    return table;
}

std::string FloorTable::floorOf(const std::string& relative) const {
    std::string best;
    for (const auto& [folder, floor] : floors_) {
        if ((relative == folder || relative.starts_with(folder + "/")) &&
            folder.size() > best.size()) {
            best = folder;
        }
    }
    return best;
}

bool FloorTable::mayInclude(const std::string& from, const std::string& to) const {
    if (from == to) {
        return true;
    }
    const std::set<std::string>& folders = floors_.at(from).folders;
    if (folders.contains(everyFolder) || folders.contains(to)) {
        return true;
    }
    // "X/*" stands for every floor inside X.
    const std::size_t slash = to.find('/');
    return slash != std::string::npos && folders.contains(to.substr(0, slash) + "/*");
}

bool FloorTable::mayUse(const std::string& from, const std::string& library) const {
    const std::set<std::string>& libraries = floors_.at(from).libraries;
    return libraries.contains(anyLibrary) || libraries.contains(library);
}

void FloorTable::check(const fs::path& root, const fs::path& file,
                       std::vector<std::string>& found) const {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const std::string relative = fs::relative(file, root).generic_string();
    const std::string from = floorOf(fs::path(relative).parent_path().generic_string());
    if (from.empty()) {
        found.push_back(relative + ": the folder has no floor");
        return;
    }
    std::ifstream stream(file);
    std::string line;
    std::smatch match;
    while (std::getline(stream, line)) {
        if (!std::regex_search(line, match, include)) {
            continue;
        }
        const std::string header = match[2];
        if (match[1] == "<") {
            if (!mayUse(from, libraryOf(header))) {
                found.push_back(joined({relative, ": <", header, "> (", libraryOf(header), ")"}));
            }
            continue;
        }
        // Quoted includes name a file beside the includer or from the root (tests/ for tests);
        // one found in neither belongs to a library.
        for (const fs::path& base : {file.parent_path(), root, root / "tests"}) {
            if (fs::exists(base / header)) {
                const std::string target =
                    fs::relative(fs::weakly_canonical(base / header), root).generic_string();
                const std::string to = floorOf(fs::path(target).parent_path().generic_string());
                if (!mayInclude(from, to)) {
                    found.push_back(joined({relative, ": \"", header, "\" (", from, " -> ",
                                            to.empty() ? target : to, ")"}));
                }
                break;
            }
        }
    }
}

std::vector<std::string> FloorTable::violations(const fs::path& tree) const {
    const fs::path root = fs::canonical(tree);
    std::vector<std::string> found;
    for (const std::string& folder : sourceFolders) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                check(root, entry.path(), found);
            }
        }
    }
    return found;
}

}  // namespace tervala::testing
