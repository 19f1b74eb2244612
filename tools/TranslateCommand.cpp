#include "tools/TranslateCommand.h"

#include <iostream>
#include <iterator>
#include <memory>

#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/TextRules.h"
#include "Tervala/run/TranslateAction.h"
#include "Tervala/support/Spawn.h"
#include "platform/posix/FileDefaults.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimTranslationService.h"

namespace tervala::tools {

namespace {

struct Options {
    std::optional<std::string> text;
    bool quality = false;
    std::optional<std::string> provider;
};

Task<std::string> translate(const Options& options, sim::SimEventLoop& loop, Defaults& defaults,
                            std::string text) {
    if (!options.quality) {
        sim::SimTranslationService service;
        Translator translator(service, defaults, loop);
        co_return co_await translator.translate(std::move(text));
    }
    PosixChildProcesses processes(loop);
    PosixFileSystem files = PosixFileSystem::forCurrentUser();
    AITranslator translator(processes, files);
    const std::optional<AIProvider> provider = options.provider
                                                   ? AIProvider::fromRawValue(*options.provider)
                                                   : AIProvider::selected(defaults);
    co_return co_await translator.translate(std::move(text), provider);
}

// What the tool said and how it ended, below the user's message: at a terminal the user can act
// on it, where the message alone could only say to try again. Empty when there is none.
std::string reason(const std::exception_ptr& error) {
    if (!error) {
        return "";
    }
    try {
        std::rethrow_exception(error);
    } catch (const AIError& failure) {
        return failure.reason().empty() ? "" : failure.reason() + "\n";
    } catch (...) {
        return "";
    }
}

int runTranslate(const Options& options) {
    std::string text =
        options.text ? *options.text : std::string(std::istreambuf_iterator<char>(std::cin), {});
    if (!TextRules::containsHangul(std::string_view(text))) {
        std::cerr << RouteOutcome::noHangul << "\n";
        return 1;
    }
    sim::SimEventLoop loop;
    FileDefaults defaults(FileDefaults::standardLocation(), [](const std::string& notice) {
        std::cerr << "tervala: " << notice << "\n";
    });
    std::optional<std::string> english;
    std::exception_ptr error;
    auto body = [&]() -> Task<void> {
        try {
            english = co_await translate(options, loop, defaults, std::move(text));
        } catch (...) {
            error = std::current_exception();
        }
    };
    TaskHandle run = spawn(loop, body());
    loop.runUntil([&run] { return run.isFinished(); }, std::chrono::hours(1));
    if (!english) {
        std::cerr << TranslateAction::describe(error) << "\n" << reason(error);
        return 1;
    }
    std::cout << *english << (english->ends_with('\n') ? "" : "\n");
    return 0;
}

}  // namespace

void addTranslateCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<Options>();
    auto* command = app.add_subcommand(
        "translate",
        "Translate Korean to English and print it. Quick translation uses the simulated "
        "on-device service until a real backend exists; --quality runs your AI tool.");
    command->add_option("text", options->text,
                        "The Korean text; read from standard input if absent");
    command->add_flag("--quality", options->quality,
                      "Use the AI tool rather than quick translation");
    command
        ->add_option("--provider", options->provider,
                     "claude or codex (default: the stored choice)")
        ->check(CLI::IsMember({"claude", "codex"}));
    command->callback([options, &exitCode] { exitCode = runTranslate(*options); });
}

}  // namespace tervala::tools
