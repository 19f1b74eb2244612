#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tervala::tools {

// A value of a scenario document and its JSON pointer. Each typed read either gives the value
// or throws a ScenarioError naming the place and what was expected there.
class JsonPlace {
public:
    JsonPlace(const nlohmann::json& value, std::string pointer)
        : value_(value), pointer_(std::move(pointer)) {}

    const nlohmann::json& value() const { return value_; }
    const std::string& pointer() const { return pointer_; }

    // An object whose keys are all among allowed, and whose comment, if any, is a string; this
    // place, for reading its members.
    const JsonPlace& object(std::initializer_list<std::string_view> allowed) const;
    bool has(std::string_view key) const { return value_.contains(key); }
    JsonPlace member(std::string_view key) const;
    JsonPlace element(std::size_t index) const;
    std::size_t arraySize() const;

    std::string string() const;
    bool boolean() const;
    std::int64_t integer(std::int64_t minimum, std::int64_t maximum) const;
    double number() const;

    [[noreturn]] void fail(const std::string& expected) const;

    // A key as a token of a JSON pointer: "~" and "/" escaped.
    static std::string pointerToken(std::string_view key);

private:
    const nlohmann::json& value_;
    std::string pointer_;
};

}  // namespace tervala::tools
