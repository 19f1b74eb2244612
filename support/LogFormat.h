#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/LogArgument.h"

namespace tervala {

// Renders an os_log-style format: "%{public}s", "%{public}d", "%u", "%{public}ld",
// "%{bool,public}d" and their plain forms, and "%%". A missing argument renders as "<missing>".
std::string renderLogFormat(std::string_view format, std::span<const LogArgument> arguments);

}  // namespace tervala
