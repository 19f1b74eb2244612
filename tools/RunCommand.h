#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala run`: the whole program launched on the simulated desktop, and what it shows.
void addRunCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
