#pragma once

#include <map>

#include "platform/BundleInfo.h"

namespace tervala::sim {

// An Info dictionary that a test or scenario fills in.
class SimBundleInfo final : public BundleInfo {
public:
    std::optional<InfoValue> objectForInfoDictionaryKey(std::string_view key) const override {
        auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }

    std::map<std::string, InfoValue, std::less<>> values;
};

}  // namespace tervala::sim
