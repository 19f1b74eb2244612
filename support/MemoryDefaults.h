#pragma once

#include "support/Defaults.h"

namespace tervala {

// Defaults held in memory, for the simulated desktop and tests.
class MemoryDefaults final : public Defaults {
public:
    std::optional<DefaultsValue> object(std::string_view key) const override;
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::map<std::string, DefaultsValue> dictionary() const override;

private:
    std::map<std::string, DefaultsValue, std::less<>> values_;
};

}  // namespace tervala
