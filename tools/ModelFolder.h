#pragma once

#include <string>

namespace tervala::tools {

// The model folder the user chose: --model-dir when given (made absolute), else the one the
// settings hold; empty when there is none.
std::string chosenModelFolder(const std::string& modelDir);

}  // namespace tervala::tools
