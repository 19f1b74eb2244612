#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala demo`: a short run on the simulated desktop for a person to watch.
void addDemoCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
