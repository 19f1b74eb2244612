/*
 * Reads the display name from the bundle's information dictionary and checks its type before use,
 * otherwise giving a constant.
 */
#include "Tervala/app/AppInfo.h"

namespace tervala {

std::string AppInfo::name(const BundleInfo& bundle) {
    auto value = bundle.objectForInfoDictionaryKey("CFBundleDisplayName");
    if (value && std::holds_alternative<std::string>(*value)) {
        return std::get<std::string>(*value);
    }
    return fallbackName;
}

}  // namespace tervala
