#pragma once

#include "platform/BundleInfo.h"

namespace tervala::qt {

// A program installed from a package has no bundle description, so every key is absent and
// the program goes by its own name.
class DesktopBundleInfo final : public BundleInfo {
public:
    std::optional<InfoValue> objectForInfoDictionaryKey(std::string_view /*key*/) const override {
        return std::nullopt;
    }
};

}  // namespace tervala::qt
