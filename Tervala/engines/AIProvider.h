#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ChildProcesses.h"
#include "platform/FileSystem.h"
#include "support/Defaults.h"
#include "support/Task.h"

namespace tervala {

// The AI command-line tool that does quality translation. The raw value is the command name.
class AIProvider {
public:
    enum Value { claude, codex };

    constexpr AIProvider(Value value) : value_(value) {}  // NOLINT: a case reads as a provider

    static const std::array<AIProvider, 2> allCases;

    // Only the exact raw values "claude" and "codex" make a provider.
    static std::optional<AIProvider> fromRawValue(std::string_view raw);

    // The user's choice under "qualityProvider"; absent when none (or an unknown value) is stored.
    static std::optional<AIProvider> selected(const Defaults& defaults);
    // Stores the raw value; absent removes the key.
    static void setSelected(Defaults& defaults, std::optional<AIProvider> provider);

    std::string rawValue() const;
    std::string id() const { return rawValue(); }
    std::string displayName() const;
    Value value() const { return value_; }

    // The tool's executable: the first of the usual install folders that holds it, else what the
    // user's login shell says. The shell is given 10 seconds; one that has not answered by then
    // is terminated and the lookup gives absent.
    Task<std::optional<std::string>> detectPath(ChildProcesses& processes,
                                                const FileSystem& files) const;
    // The first of the usual install folders that holds the tool: file checks only.
    std::optional<std::string> installedPath(const FileSystem& files) const;

    bool operator==(const AIProvider&) const = default;

private:
    Value value_;
};

}  // namespace tervala

template <>
struct std::hash<tervala::AIProvider> {
    std::size_t operator()(tervala::AIProvider provider) const noexcept {
        return std::hash<int>()(provider.value());
    }
};
