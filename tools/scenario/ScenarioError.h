#pragma once

#include <stdexcept>
#include <string>

namespace tervala::tools {

// A scenario file that cannot be run: the message names the file, the place and what was
// expected, so that whoever wrote the file can mend it.
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tervala::tools
