#include "support/LogFormat.h"

#include <cstddef>

namespace tervala {

namespace {

struct Specifier {
    bool asBool = false;
    char conversion = 's';
};

std::string renderArgument(const Specifier& specifier, const LogArgument& argument) {
    return std::visit(
        [&](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<T, bool>) {
                if (specifier.asBool) {
                    return value ? "true" : "false";
                }
                return value ? "1" : "0";
            } else {
                if (specifier.asBool) {
                    return value != 0 ? "true" : "false";
                }
                return std::to_string(value);
            }
        },
        argument.value());
}

// Reads the specifier that starts after a '%' at position; returns the position after it.
std::size_t parseSpecifier(std::string_view format, std::size_t position, Specifier& specifier) {
    if (position < format.size() && format[position] == '{') {
        auto close = format.find('}', position);
        if (close == std::string_view::npos) {
            close = format.size() - 1;
        }
        auto decorations = format.substr(position + 1, close - position - 1);
        specifier.asBool = decorations.find("bool") != std::string_view::npos;
        position = close + 1;
    }
    while (position < format.size() &&
           (format[position] == 'l' || format[position] == 'z' || format[position] == 'h')) {
        ++position;
    }
    if (position < format.size()) {
        specifier.conversion = format[position++];
    }
    return position;
}

}  // namespace

std::string renderLogFormat(std::string_view format, std::span<const LogArgument> arguments) {
    std::string out;
    out.reserve(format.size() + 16 * arguments.size());
    std::size_t next = 0;
    std::size_t position = 0;
    while (position < format.size()) {
        char c = format[position++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (position < format.size() && format[position] == '%') {
            out.push_back('%');
            ++position;
            continue;
        }
        Specifier specifier;
        position = parseSpecifier(format, position, specifier);
        out += next < arguments.size() ? renderArgument(specifier, arguments[next]) : "<missing>";
        ++next;
    }
    return out;
}

}  // namespace tervala
