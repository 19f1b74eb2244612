#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tervala {

using InfoValue = std::variant<std::string, std::int64_t, bool>;

// The program's own bundle description (its Info dictionary on macOS).
class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    virtual std::optional<InfoValue> objectForInfoDictionaryKey(std::string_view key) const = 0;
};

}  // namespace tervala
