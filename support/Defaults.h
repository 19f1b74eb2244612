#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/Data.h"

namespace tervala {

using DefaultsValue = std::variant<std::string, bool, std::int64_t, Data>;

// The user defaults: typed values under text keys. "No value" is distinct from every type, and
// each typed read gives absent for a value of another type (a JSON text stored as a string is
// not data).
class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, DefaultsValue value) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual std::map<std::string, DefaultsValue> dictionary() const = 0;

    std::optional<std::string> string(std::string_view key) const {
        return typed<std::string>(key);
    }
    std::optional<bool> boolean(std::string_view key) const { return typed<bool>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const {
        return typed<std::int64_t>(key);
    }
    std::optional<Data> data(std::string_view key) const { return typed<Data>(key); }

private:
    template <class T>
    std::optional<T> typed(std::string_view key) const {
        auto value = object(key);
        if (value && std::holds_alternative<T>(*value)) {
            return std::get<T>(std::move(*value));
        }
        return std::nullopt;
    }
};

}  // namespace tervala
