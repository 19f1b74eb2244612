#include "tools/DemoCommand.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "tools/SimCommand.h"
#include "tools/scenario/ReportStory.h"
#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

struct Options {
    std::string folder;
    bool full = false;
};

// The source tree's examples when run from it, else the installed ones.
std::string defaultFolder() {
    std::error_code error;
    return std::filesystem::is_directory("examples", error) ? "examples" : TERVALA_EXAMPLES_DIR;
}

int runDemo(const Options& options) {
    const std::filesystem::path folder = options.folder.empty() ? defaultFolder() : options.folder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << folder.string() << ": no such folder of example scenarios\n";
        return 2;
    }
    int exitCode = 0;
    for (const std::filesystem::path& file : scenarioFiles(folder)) {
        try {
            if (options.full) {
                std::cout << "=== " << file.filename().string() << " ===\n"
                          << scenarioReport(file, false) << "\n";
            } else {
                std::cout << scenarioStory(file) << "\n";
            }
        } catch (const ScenarioError& refusal) {
            std::cerr << refusal.what() << "\n";
            exitCode = 2;
        }
    }
    if (!options.full) {
        std::cout << "Each example's whole report: tervala demo --full, or tervala sim FILE.\n";
    }
    return exitCode;
}

}  // namespace

std::vector<std::filesystem::path> scenarioFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string scenarioStory(const std::filesystem::path& file) {
    const nlohmann::ordered_json report = runScenario(file);
    // Read again as plain JSON: running it has already refused any mistake.
    std::ifstream stream(file, std::ios::binary);
    return ReportStory::render(nlohmann::json::parse(stream), report);
}

void addDemoCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<Options>();
    auto* demo = app.add_subcommand("demo", "Play the example scenarios on the simulated desktop");
    demo->add_option("folder", options->folder,
                     "The folder of scenario files (default: ./examples, else the installed "
                     "examples)");
    demo->add_flag("--full", options->full, "Print each example's whole report");
    demo->callback([options, &exitCode] { exitCode = runDemo(*options); });
}

}  // namespace tervala::tools
