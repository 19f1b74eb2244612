#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala translate`: the engines from a terminal, to check a setup or translate a text.
void addTranslateCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
