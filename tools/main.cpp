#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "tools/DefaultsCommand.h"
#include "tools/DemoCommand.h"
#include "tools/PackCommand.h"
#include "tools/RunCommand.h"
#include "tools/SimCommand.h"
#include "tools/TranslateCommand.h"
#ifdef TERVALA_DESKTOP_COMMAND
#include "tools/DesktopCommand.h"
#endif

int main(int argc, char** argv) try {
    CLI::App app{"Tervala: Korean typed anywhere, turned into English in place"};
    app.require_subcommand(1);
    int exitCode = 0;
    tervala::tools::addDemoCommand(app, exitCode);
    tervala::tools::addRunCommand(app, exitCode);
    tervala::tools::addTranslateCommand(app, exitCode);
    tervala::tools::addSimCommand(app, exitCode);
    tervala::tools::addDefaultsCommand(app, exitCode);
    tervala::tools::addPackCommand(app, exitCode);
#ifdef TERVALA_DESKTOP_COMMAND
    tervala::tools::addDesktopCommand(app, exitCode);
#endif
    CLI11_PARSE(app, argc, argv);
    return exitCode;
} catch (const std::exception& error) {
    std::cerr << "tervala: " << error.what() << '\n';
    return 1;
}
