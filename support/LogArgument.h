#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tervala {

// One argument of a log call, kept by kind so each format specifier can render it faithfully.
class LogArgument {
public:
    using Value = std::variant<std::string, std::int64_t, std::uint64_t, bool>;

    LogArgument(bool value) : value_(value) {}
    LogArgument(const char* value) : value_(std::string(value ? value : "(null)")) {}
    LogArgument(std::string_view value) : value_(std::string(value)) {}
    LogArgument(const std::string& value) : value_(value) {}
    template <std::signed_integral T>
    LogArgument(T value) : value_(static_cast<std::int64_t>(value)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) LogArgument(T value)
        : value_(static_cast<std::uint64_t>(value)) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

}  // namespace tervala
