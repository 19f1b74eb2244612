#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace tervala::tools {

// A scenario file's text as a JSON document; text that is not JSON is a ScenarioError
// "malformed JSON: ..." naming the line and column of the mistake.
nlohmann::json parseJsonText(std::string_view text);

}  // namespace tervala::tools
