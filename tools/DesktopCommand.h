#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala desktop`: the real program on the current display, on the Qt backend.
void addDesktopCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
