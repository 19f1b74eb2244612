#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tervala::tools {

// `tervala demo [FOLDER] [--full]`: plays every example scenario in turn and tells each one's
// story (or prints its whole report), for a person to watch the program's main job on the
// simulated desktop.
void addDemoCommand(CLI::App& app, int& exitCode);

// The example scenarios of a folder: its .json files, in name order.
std::vector<std::filesystem::path> scenarioFiles(const std::filesystem::path& folder);

// A scenario's run in a few lines; a file with a mistake throws a ScenarioError.
std::string scenarioStory(const std::filesystem::path& file);

}  // namespace tervala::tools
