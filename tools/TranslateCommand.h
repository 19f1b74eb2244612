#pragma once

#include <CLI/CLI.hpp>

#include "platform/packs/PackCatalogue.h"
#include "tools/CommandOutput.h"

namespace tervala::tools {

// `tervala translate`: the engines from a terminal, to check a setup or translate a text.
void addTranslateCommand(CLI::App& app, int& exitCode);
void addTranslateCommand(CLI::App& app, int& exitCode, const packs::PackCatalogue& catalogue,
                         const CommandOutput& output);

}  // namespace tervala::tools
