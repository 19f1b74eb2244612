#include "tools/SimCommand.h"

#include <iostream>
#include <memory>

#include "tools/scenario/ReportText.h"
#include "tools/scenario/ScenarioError.h"
#include "tools/scenario/ScenarioReader.h"
#include "tools/scenario/ScenarioRunner.h"

namespace tervala::tools {

namespace {

struct Options {
    std::string file;
    bool json = false;
};

int runSim(const Options& options) {
    try {
        std::cout << scenarioReport(options.file, options.json);
        return 0;
    } catch (const ScenarioError& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}

}  // namespace

std::string scenarioReport(const std::filesystem::path& file, bool json) {
    const Scenario scenario = ScenarioReader::readFile(file);
    const nlohmann::ordered_json report = ScenarioRunner(scenario).run();
    // A tool's answer or a log line may hold broken UTF-8; it is shown replaced.
    return json ? report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"
                : ReportText::render(report);
}

void addSimCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand(
        "sim", "Run a scenario file against the whole program on the simulated desktop");
    command->add_option("scenario", options->file, "The scenario file (see docs/scenarios.md)")
        ->required();
    command->add_flag("--json", options->json, "Print the report as JSON");
    command->callback([options, &exitCode] { exitCode = runSim(*options); });
}

}  // namespace tervala::tools
