#include "tools/SimCommand.h"

#include <iostream>
#include <memory>
#include <vector>

#include "tools/scenario/ReportText.h"
#include "tools/scenario/ScenarioError.h"
#include "tools/scenario/ScenarioReader.h"
#include "tools/scenario/ScenarioRunner.h"

namespace tervala::tools {

namespace {

struct Options {
    std::vector<std::string> files;
    bool json = false;
};

// A tool's answer or a log line may hold broken UTF-8; it is shown replaced.
std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Several files give one report each, in the order named: headed in text, an array in JSON. A
// file with a mistake is told and the others still run.
int runSim(const Options& options) {
    const bool several = options.files.size() > 1;
    auto reports = nlohmann::ordered_json::array();
    int exitCode = 0;
    for (const std::string& file : options.files) {
        try {
            const nlohmann::ordered_json report = runScenario(file);
            if (options.json) {
                reports.push_back(report);
            } else {
                std::cout << (several ? "=== " + file + " ===\n" : "")
                          << ReportText::render(report);
            }
        } catch (const ScenarioError& error) {
            std::cerr << error.what() << "\n";
            exitCode = 2;
        }
    }
    if (options.json && !reports.empty()) {
        std::cout << jsonText(several ? reports : reports[0]);
    }
    return exitCode;
}

}  // namespace

nlohmann::ordered_json runScenario(const std::filesystem::path& file) {
    return ScenarioRunner(ScenarioReader::readFile(file)).run();
}

std::string scenarioReport(const std::filesystem::path& file, bool json) {
    const nlohmann::ordered_json report = runScenario(file);
    return json ? jsonText(report) : ReportText::render(report);
}

void addSimCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand(
        "sim", "Run scenario files against the whole program on the simulated desktop");
    command
        ->add_option("scenarios", options->files,
                     "The scenario files, each run and reported in turn (see docs/scenarios.md)")
        ->required();
    command->add_flag("--json", options->json,
                      "Print the report as JSON (several files: an array of reports)");
    command->callback([options, &exitCode] { exitCode = runSim(*options); });
}

}  // namespace tervala::tools
