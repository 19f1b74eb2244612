// The manual page is written by hand from the commands' help: every subcommand and long option
// the program takes must be in it.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/DefaultsCommand.h"
#include "tools/DemoCommand.h"
#include "tools/PackCommand.h"
#include "tools/RunCommand.h"
#include "tools/SimCommand.h"
#include "tools/TranslateCommand.h"

namespace tervala::tools {
namespace {

// How troff writes a name: every hyphen escaped.
std::string troff(const std::string& name) {
    std::string out;
    for (const char c : name) {
        out += c == '-' ? "\\-" : std::string(1, c);
    }
    return out;
}

void expectNamed(const CLI::App& command, const std::string& page) {
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            if (name != "help") {
                EXPECT_NE(page.find("\\fB\\-\\-" + troff(name) + "\\fR"), std::string::npos)
                    << command.get_name() << " --" << name;
            }
        }
    }
    for (const CLI::App* subcommand : command.get_subcommands({})) {
        EXPECT_NE(page.find(subcommand->get_name()), std::string::npos) << subcommand->get_name();
        expectNamed(*subcommand, page);
    }
}

TEST(ManualPageTest, NamesEverySubcommandAndOption) {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    if (!source) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest";
    }
    std::ifstream file(std::filesystem::path(source) / "packaging" / "tervala.1");
    std::stringstream page;
    page << file.rdbuf();
    ASSERT_FALSE(page.str().empty());

    CLI::App app;
    int exitCode = 0;
    addDemoCommand(app, exitCode);
    addRunCommand(app, exitCode);
    addTranslateCommand(app, exitCode);
    addSimCommand(app, exitCode);
    addDefaultsCommand(app, exitCode);
    addPackCommand(app, exitCode);
    expectNamed(app, page.str());
}

}  // namespace
}  // namespace tervala::tools
