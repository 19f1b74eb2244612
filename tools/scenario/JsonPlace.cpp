#include "tools/scenario/JsonPlace.h"

#include <algorithm>

#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "the string " + value.dump();
        case nlohmann::json::value_t::boolean:
            return value.dump();
        default:
            return "the number " + value.dump();
    }
}

std::string joined(std::initializer_list<std::string_view> words) {
    std::string text;
    for (const std::string_view word : words) {
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

}  // namespace

const JsonPlace& JsonPlace::object(std::initializer_list<std::string_view> allowed) const {
    if (!value_.is_object()) {
        fail("an object with the keys " + joined(allowed));
    }
    for (const auto& [key, unused] : value_.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            throw ScenarioError("at " + member(key).pointer_ + ": unknown key; expected one of " +
                                joined(allowed));
        }
    }
    if (has("comment")) {
        member("comment").string();
    }
    return *this;
}

JsonPlace JsonPlace::member(std::string_view key) const {
    const std::string pointer = pointer_ + "/" + pointerToken(key);
    if (!value_.contains(key)) {
        throw ScenarioError("at " + pointer + ": missing; a value is required here");
    }
    return JsonPlace(value_.at(std::string(key)), pointer);
}

JsonPlace JsonPlace::element(std::size_t index) const {
    return JsonPlace(value_.at(index), pointer_ + "/" + std::to_string(index));
}

std::size_t JsonPlace::arraySize() const {
    if (!value_.is_array()) {
        fail("an array");
    }
    return value_.size();
}

std::string JsonPlace::string() const {
    if (!value_.is_string()) {
        fail("a string");
    }
    return value_.get<std::string>();
}

bool JsonPlace::boolean() const {
    if (!value_.is_boolean()) {
        fail("true or false");
    }
    return value_.get<bool>();
}

std::int64_t JsonPlace::integer(std::int64_t minimum, std::int64_t maximum) const {
    const std::string expected =
        "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
    const bool tooLarge = value_.is_number_unsigned() && value_.get<std::uint64_t>() > INT64_MAX;
    if (!value_.is_number_integer() || tooLarge) {
        fail(expected);
    }
    const auto number = value_.get<std::int64_t>();
    if (number < minimum || number > maximum) {
        fail(expected);
    }
    return number;
}

double JsonPlace::number() const {
    if (!value_.is_number()) {
        fail("a number");
    }
    return value_.get<double>();
}

std::string JsonPlace::pointerToken(std::string_view key) {
    std::string token;
    for (const char c : key) {
        token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    }
    return token;
}

void JsonPlace::fail(const std::string& expected) const {
    throw ScenarioError("at " + (pointer_.empty() ? std::string("the top") : pointer_) +
                        ": expected " + expected + ", found " + describe(value_));
}

}  // namespace tervala::tools
