#include "tools/TranslateCommand.h"

#include <iostream>
#include <iterator>
#include <memory>

#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/TextRules.h"
#include "Tervala/run/TranslateAction.h"
#include "platform/TranslationError.h"
#include "platform/packs/EngineTranslationService.h"
#include "platform/packs/PackState.h"
#include "platform/posix/FileDefaults.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimEventLoop.h"
#include "support/Spawn.h"
#include "tools/ModelFolder.h"

namespace tervala::tools {

namespace {

struct Options {
    std::optional<std::string> text;
    bool quality = false;
    std::optional<std::string> provider;
    std::string modelDir;
};

struct Context {
    const packs::PackCatalogue& catalogue;
    CommandOutput output;
    Options options;
};

Task<std::string> translate(const Context& context, const packs::PackLocations& locations,
                            sim::SimEventLoop& loop, Defaults& defaults, std::string text) {
    const Options& options = context.options;
    if (!options.quality) {
        packs::EngineTranslationService service(context.catalogue, locations, {});
        Translator translator(service, defaults, loop);
        co_return co_await translator.translate(std::move(text));
    }
    posix::PosixChildProcesses processes(loop);
    posix::PosixFileSystem files = posix::PosixFileSystem::forCurrentUser();
    AITranslator translator(processes, files);
    const std::optional<AIProvider> provider = options.provider
                                                   ? AIProvider::fromRawValue(*options.provider)
                                                   : AIProvider::selected(defaults);
    co_return co_await translator.translate(std::move(text), provider);
}

// The user's message and, below it, what went wrong where the user can act on it: what the AI
// tool said and how it ended, or what failed in the engine or its pack.
std::string explained(const std::exception_ptr& error) {
    std::string text = TranslateAction::describe(error);
    try {
        std::rethrow_exception(error);
    } catch (const AIError& failure) {
        if (!failure.reason().empty()) {
            text.append("\n").append(failure.reason());
        }
    } catch (const TranslationError& translation) {
        if (translation.kind() == TranslationError::Kind::other) {
            text.append("\n").append(translation.what());
        }
    } catch (...) {
    }
    return text;
}

int runTranslate(const Context& context) {
    const Options& options = context.options;
    std::ostream& out = context.output.out;
    std::ostream& err = context.output.err;
    std::string text =
        options.text ? *options.text : std::string(std::istreambuf_iterator<char>(std::cin), {});
    if (!TextRules::containsHangul(std::string_view(text))) {
        err << RouteOutcome::noHangul << "\n";
        return 1;
    }
    const packs::PackLocations locations =
        packs::PackLocations::fromEnvironment(chosenModelFolder(options.modelDir));
    if (!options.quality &&
        packs::PackState::of(context.catalogue, locations, Translator::source, Translator::target)
                .status != LanguageStatus::installed) {
        err << "The Korean → English language pack is not installed.\n"
               "Download it with \"tervala pack download\", or name a model folder with "
               "--model-dir.\n";
        return 1;
    }
    sim::SimEventLoop loop;
    posix::FileDefaults defaults(
        posix::FileDefaults::standardLocation(),
        [&err](const std::string& notice) { err << "tervala: " << notice << "\n"; });
    std::optional<std::string> english;
    std::exception_ptr error;
    auto body = [&]() -> Task<void> {
        try {
            english = co_await translate(context, locations, loop, defaults, std::move(text));
        } catch (...) {
            error = std::current_exception();
        }
    };
    TaskHandle run = spawn(loop, body());
    loop.runUntil([&run] { return run.isFinished(); }, std::chrono::hours(1));
    if (!english) {
        err << explained(error) << "\n";
        return 1;
    }
    out << *english << (english->ends_with('\n') ? "" : "\n");
    return 0;
}

}  // namespace

void addTranslateCommand(CLI::App& app, int& exitCode) {
    addTranslateCommand(app, exitCode, packs::PackCatalogue::standard(), {std::cout, std::cerr});
}

void addTranslateCommand(CLI::App& app, int& exitCode, const packs::PackCatalogue& catalogue,
                         const CommandOutput& output) {
    auto context = std::make_shared<Context>(Context{catalogue, output, {}});
    Options* options = &context->options;
    auto* command = app.add_subcommand(
        "translate",
        "Translate Korean to English and print it. Quick translation runs the on-device engine "
        "over the installed language pack; --quality runs your AI tool.");
    command->add_option("text", options->text,
                        "The Korean text; read from standard input if absent");
    command->add_flag("--quality", options->quality,
                      "Use the AI tool rather than quick translation");
    command
        ->add_option("--provider", options->provider,
                     "claude or codex (default: the stored choice)")
        ->check(CLI::IsMember({"claude", "codex"}));
    command->add_option("--model-dir", options->modelDir,
                        "A folder of your own that holds the model (default: the setting's)");
    command->callback([context, &exitCode] { exitCode = runTranslate(*context); });
}

}  // namespace tervala::tools
