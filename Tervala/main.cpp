/*
 * Registers three subcommands, requires one on the command line, and returns the exit code they
 * share.
 */
#include <CLI/CLI.hpp>

#include "tools/DemoCommand.h"
#include "tools/RunCommand.h"
#include "tools/TranslateCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"Tervala: Korean typed anywhere, turned into English in place"};
    app.require_subcommand(1);
    int exitCode = 0;
    tervala::tools::addDemoCommand(app, exitCode);
    tervala::tools::addRunCommand(app, exitCode);
    tervala::tools::addTranslateCommand(app, exitCode);
    // On help or a parse error this macro returns from main itself, bypassing exitCode.
    CLI11_PARSE(app, argc, argv);
    return exitCode;
}
