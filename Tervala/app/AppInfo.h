#pragma once

#include <string>

#include "platform/BundleInfo.h"

namespace tervala {

// The name the program presents itself under.
struct AppInfo {
    static constexpr const char* fallbackName = "온다라";

    // "CFBundleDisplayName" when it is a text (even an empty one), else the fallback name.
    static std::string name(const BundleInfo& bundle);
};

}  // namespace tervala
