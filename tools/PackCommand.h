#pragma once

#include <CLI/CLI.hpp>

#include "platform/packs/PackCatalogue.h"
#include "tools/CommandOutput.h"

namespace tervala::tools {

// `tervala pack status|download|remove [--model-dir DIR]`: the translation pack the quick
// translation uses, where it is, its download and its removal.
void addPackCommand(CLI::App& app, int& exitCode);
void addPackCommand(CLI::App& app, int& exitCode, const packs::PackCatalogue& catalogue,
                    const CommandOutput& output);

}  // namespace tervala::tools
