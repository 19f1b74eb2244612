#pragma once

#include <CLI/CLI.hpp>

namespace tervala::tools {

// `tervala defaults read|write|delete KEY [VALUE]`: the user defaults file, as the platform's
// own defaults tool edits its store, so that a user can set the keys no screen offers.
void addDefaultsCommand(CLI::App& app, int& exitCode);

}  // namespace tervala::tools
