#pragma once

#include <CLI/CLI.hpp>
#include <ostream>

#include "platform/packs/PackCatalogue.h"

namespace tervala::tools {

// Where the pack command writes, and whether its output is a terminal (a redrawn progress bar)
// or not (a plain line at each tenth).
struct PackCommandOutput {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
};

// `tervala pack status|download|remove [--model-dir DIR]`: the translation pack the quick
// translation uses, where it is, its download and its removal.
void addPackCommand(CLI::App& app, int& exitCode);
void addPackCommand(CLI::App& app, int& exitCode, const PackCatalogue& catalogue,
                    const PackCommandOutput& output);

}  // namespace tervala::tools
