#pragma once

#include <filesystem>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace tervala::tools {

// Reads a scenario file and runs it on the simulated desktop. A file with a mistake throws a
// ScenarioError and nothing runs.
nlohmann::ordered_json runScenario(const std::filesystem::path& file);

// A scenario's report, as JSON or as text for a person.
std::string scenarioReport(const std::filesystem::path& file, bool json);

// `tervala sim SCENARIO.json... [--json]`: the whole program on the simulated desktop.
void addSimCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
