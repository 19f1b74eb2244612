#pragma once

#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>

namespace tervala::tools {

// Reads a scenario file, runs it on the simulated desktop and gives its report, as JSON or as
// text for a person. A file with a mistake throws a ScenarioError and nothing runs.
std::string scenarioReport(const std::filesystem::path& file, bool json);

// `tervala sim SCENARIO.json [--json]`: the whole program on the simulated desktop.
void addSimCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
