#include "tools/scenario/KeyCombination.h"

#include <array>
#include <utility>

#include "Tervala/shortcuts/Shortcut.h"
#include "platform/KeyEvent.h"

namespace tervala::tools {

namespace {

struct Modifier {
    std::string_view name;
    std::uint64_t flag;
    std::uint32_t carbon;
};

// In the order names are written.
constexpr std::array<Modifier, 4> modifiers = {{
    {"control", EventFlags::control, Shortcut::control},
    {"option", EventFlags::option, Shortcut::option},
    {"shift", EventFlags::shift, Shortcut::shift},
    {"command", EventFlags::command, Shortcut::command},
}};

constexpr auto keys = std::to_array<std::pair<std::string_view, std::uint16_t>>({
    {"a", 0},      {"s", 1},      {"d", 2},        {"f", 3},
    {"h", 4},      {"g", 5},      {"z", 6},        {"x", 7},
    {"c", 8},      {"v", 9},      {"b", 11},       {"q", 12},
    {"w", 13},     {"e", 14},     {"r", 15},       {"y", 16},
    {"t", 17},     {"1", 18},     {"2", 19},       {"3", 20},
    {"4", 21},     {"6", 22},     {"5", 23},       {"=", 24},
    {"9", 25},     {"7", 26},     {"-", 27},       {"8", 28},
    {"0", 29},     {"]", 30},     {"o", 31},       {"u", 32},
    {"[", 33},     {"i", 34},     {"p", 35},       {"return", 36},
    {"l", 37},     {"j", 38},     {"'", 39},       {"k", 40},
    {";", 41},     {"\\", 42},    {",", 43},       {"/", 44},
    {"n", 45},     {"m", 46},     {".", 47},       {"tab", 48},
    {"space", 49}, {"`", 50},     {"delete", 51},  {"escape", 53},
    {"f5", 96},    {"f6", 97},    {"f7", 98},      {"f3", 99},
    {"f8", 100},   {"f9", 101},   {"f11", 103},    {"f10", 109},
    {"f12", 111},  {"home", 115}, {"pageup", 116}, {"forwarddelete", 117},
    {"f4", 118},   {"end", 119},  {"f2", 120},     {"pagedown", 121},
    {"f1", 122},   {"left", 123}, {"right", 124},  {"down", 125},
    {"up", 126},
});

std::optional<std::uint16_t> codeOf(std::string_view name) {
    for (const auto& [keyName, code] : keys) {
        if (keyName == name) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> modifierFlag(std::string_view name) {
    for (const Modifier& modifier : modifiers) {
        if (modifier.name == name) {
            return modifier.flag;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyCombination> KeyCombination::parse(std::string_view text) {
    KeyCombination combination;
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos && plus > 0;
         plus = text.find('+')) {
        const std::optional<std::uint64_t> flag = modifierFlag(text.substr(0, plus));
        if (!flag) {
            return std::nullopt;
        }
        combination.flags |= *flag;
        text.remove_prefix(plus + 1);
    }
    const std::optional<std::uint16_t> code = codeOf(text);
    if (!code) {
        return std::nullopt;
    }
    combination.keyCode = *code;
    return combination;
}

std::uint32_t KeyCombination::carbonModifiers() const {
    std::uint32_t mask = 0;
    for (const Modifier& modifier : modifiers) {
        mask |= (flags & modifier.flag) ? modifier.carbon : 0;
    }
    return mask;
}

std::string KeyCombination::name() const {
    std::string text;
    for (const Modifier& modifier : modifiers) {
        if (flags & modifier.flag) {
            text += std::string(modifier.name) + "+";
        }
    }
    for (const auto& [keyName, code] : keys) {
        if (code == keyCode) {
            return text + std::string(keyName);
        }
    }
    return text + "key" + std::to_string(keyCode);
}

}  // namespace tervala::tools
