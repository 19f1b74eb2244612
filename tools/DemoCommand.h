#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <vector>

namespace tervala::tools {

// `tervala demo [FOLDER]`: plays every example scenario in turn and prints what happened, for
// a person to watch the program's main job on the simulated desktop.
void addDemoCommand(CLI::App& app, int& exitCode);

// The example scenarios of a folder: its .json files, in name order.
std::vector<std::filesystem::path> scenarioFiles(const std::filesystem::path& folder);

}  // namespace tervala::tools
