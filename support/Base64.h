#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/Data.h"

namespace tervala {

std::string base64Encode(const Data& data);
// Absent for text that is not standard, padded base64.
std::optional<Data> base64Decode(std::string_view text);

}  // namespace tervala
