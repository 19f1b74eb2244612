#include "tools/RunCommand.h"

#include <chrono>
#include <iostream>

#include "Tervala/app/Program.h"
#include "platform/sim/SimPlatform.h"
#include "support/Logger.h"
#include "support/StderrLogSink.h"

namespace tervala::tools {

namespace {

struct RunOptions {
    bool withoutPermission = false;
    bool withoutPack = false;
    bool launchedBefore = false;
    double seconds = 2;
};

void printStatusItem(sim::SimStatusItem& item) {
    if (const auto* button = item.simButton ? &*item.simButton : nullptr) {
        const VectorImage* mark = sim::SimImageFactory::drawingOf(button->image);
        std::cout << "status item: mark" << (mark ? "" : " (none)");
        if (mark && !mark->steps.empty()) {
            std::cout << " alpha " << mark->steps.front().color.alpha;
        }
        std::cout << ", title \"" << button->attributedTitle.text << "\"\n";
        std::cout << "tooltip:     " << button->toolTip << "\n";
    }
    std::cout << "menu:\n";
    for (const MenuItem& entry : item.open().items) {
        std::cout << "  " << (entry.isSeparator ? "---" : entry.title)
                  << (entry.state == MenuItem::State::on ? "  [on]" : "") << "\n";
    }
}

int runProgram(const RunOptions& options) {
    sim::SimPlatform sim;
    sim.simPermission.trusted = !options.withoutPermission;
    sim.simTranslation.packStatus =
        options.withoutPack ? LanguageStatus::supported : LanguageStatus::installed;
    if (options.launchedBefore) {
        sim.memoryDefaults.set(AppDelegate::didFirstLaunchKey, true);
    }
    auto log = std::make_shared<StderrLogSink>();
    appLog().addSink(log);

    Program program(sim);
    program.launch();
    sim.simLoop.advance(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(options.seconds)));

    printStatusItem(*sim.simStatusBar.items.at(0));
    std::cout << "screen:\n" << sim.simWindows.outline();
    appLog().removeSink(log);
    return 0;
}

}  // namespace

void addRunCommand(CLI::App& app, int& exitCode) {
    auto* run = app.add_subcommand("run", "Launch the program on the simulated desktop");
    auto options = std::make_shared<RunOptions>();
    run->add_flag("--without-permission", options->withoutPermission,
                  "The accessibility permission is not granted");
    run->add_flag("--without-pack", options->withoutPack, "The language pack is not installed");
    run->add_flag("--launched-before", options->launchedBefore, "Not the first launch");
    run->add_option("--seconds", options->seconds, "Virtual seconds to run after launching")
        ->check(CLI::NonNegativeNumber);
    run->callback([options, &exitCode] { exitCode = runProgram(*options); });
}

}  // namespace tervala::tools
