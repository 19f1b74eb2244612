#pragma once

#include <ostream>

namespace tervala::tools {

// Where a command writes, and whether its output is a terminal (a redrawn progress bar) or not
// (plain lines), so that tests can read what a user would see.
struct CommandOutput {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;
};

}  // namespace tervala::tools
