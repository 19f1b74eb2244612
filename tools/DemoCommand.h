#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala demo [FOLDER]`: plays every example scenario in turn and prints what happened, for
// a person to watch the program's main job on the simulated desktop.
void addDemoCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
