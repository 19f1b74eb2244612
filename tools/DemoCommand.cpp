#include "tools/DemoCommand.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "tools/SimCommand.h"
#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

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

namespace {

int runDemo(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::cerr << folder.string() << ": no such folder of example scenarios\n";
        return 2;
    }
    int exitCode = 0;
    for (const std::filesystem::path& file : scenarioFiles(folder)) {
        std::cout << "=== " << file.filename().string() << " ===\n";
        try {
            std::cout << scenarioReport(file, false) << "\n";
        } catch (const ScenarioError& refusal) {
            std::cerr << refusal.what() << "\n";
            exitCode = 2;
        }
    }
    return exitCode;
}

}  // namespace

void addDemoCommand(CLI::App& app, int& exitCode) {
    auto folder = std::make_shared<std::string>("examples");
    auto* demo = app.add_subcommand("demo", "Play the example scenarios on the simulated desktop");
    demo->add_option("folder", *folder, "The folder of scenario files (default: examples)");
    demo->callback([folder, &exitCode] { exitCode = runDemo(*folder); });
}

}  // namespace tervala::tools
