#include "tools/DefaultsCommand.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/posix/FileDefaults.h"
#include "support/Base64.h"

namespace tervala::tools {

namespace {

struct Options {
    std::string file;
    std::string key;
    std::optional<std::string> value;
    std::string type = "string";
};

std::string shown(const DefaultsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    return base64Encode(std::get<Data>(value));
}

std::optional<DefaultsValue> typed(const std::string& type, const std::string& text) {
    if (type == "string") {
        return text;
    }
    if (type == "bool") {
        if (text == "true" || text == "yes" || text == "1") {
            return true;
        }
        if (text == "false" || text == "no" || text == "0") {
            return false;
        }
        return std::nullopt;
    }
    if (type == "integer") {
        try {
            std::size_t used = 0;
            const long long number = std::stoll(text, &used);
            return used == text.size() ? std::optional<DefaultsValue>(std::int64_t{number})
                                       : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // Data: base64 when the text is base64, else the text's own bytes.
    return base64Decode(text).value_or(dataOf(text));
}

// A token the desktop handed over (a portal's restore token) gives its holder what the user
// granted: it is never printed.
bool isSecret(std::string_view key) {
    return key.ends_with("Token");
}

int read(posix::FileDefaults& defaults, const Options& options) {
    if (options.key.empty()) {
        for (const auto& [key, value] : defaults.dictionary()) {
            std::cout << key << " = " << (isSecret(key) ? "(secret)" : shown(value)) << "\n";
        }
        return 0;
    }
    const std::optional<DefaultsValue> value = defaults.object(options.key);
    if (!value) {
        std::cerr << "The key \"" << options.key << "\" does not exist\n";
        return 1;
    }
    std::cout << (isSecret(options.key) ? "(secret)" : shown(*value)) << "\n";
    return 0;
}

int saved(const std::optional<std::string>& failure) {
    if (failure) {
        std::cerr << "tervala: not saved: " << *failure << "\n";
        return 1;
    }
    return 0;
}

int write(posix::FileDefaults& defaults, const Options& options) {
    const std::optional<DefaultsValue> value =
        options.value ? typed(options.type, *options.value) : std::nullopt;
    if (!value) {
        std::cerr << "Expected a value of type " << options.type << " for \"" << options.key
                  << "\"\n";
        return 1;
    }
    return saved(defaults.change(options.key, *value));
}

int remove(posix::FileDefaults& defaults, const Options& options) {
    if (!defaults.object(options.key)) {
        std::cerr << "The key \"" << options.key << "\" does not exist\n";
        return 1;
    }
    return saved(defaults.change(options.key, std::nullopt));
}

void addTypeFlags(CLI::App& command, Options& options) {
    auto* group = command.add_option_group("type", "The value's type (default: string)");
    for (const char* type : {"string", "bool", "integer", "data"}) {
        group->add_flag_callback(
            std::string("--") + type, [&options, type] { options.type = type; },
            type == std::string("data") ? "Bytes, given as base64 or as a text"
                                        : std::string("A value of type ") + type);
    }
    group->require_option(0, 1);
}

}  // namespace

void addDefaultsCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<Options>();
    auto* defaults = app.add_subcommand("defaults", "Read and change the stored user defaults");
    defaults->require_subcommand(1);
    defaults->add_option("--file", options->file, "The defaults file (default: the user's)");
    const auto run = [options, &exitCode](int (*action)(posix::FileDefaults&, const Options&)) {
        posix::FileDefaults store(
            options->file.empty() ? posix::FileDefaults::standardLocation()
                                  : std::filesystem::path(options->file),
            [](const std::string& notice) { std::cerr << "tervala: " << notice << "\n"; });
        exitCode = action(store, *options);
    };

    auto* read = defaults->add_subcommand("read", "Print a key's value, or every key's");
    read->add_option("key", options->key, "The key");
    read->callback([run] { run(tools::read); });

    auto* write = defaults->add_subcommand("write", "Store a value under a key");
    write->add_option("key", options->key, "The key")->required();
    write->add_option("value", options->value, "The value")->required();
    addTypeFlags(*write, *options);
    write->callback([run] { run(tools::write); });

    auto* remove = defaults->add_subcommand("delete", "Remove a key");
    remove->add_option("key", options->key, "The key")->required();
    remove->callback([run] { run(tools::remove); });
}

}  // namespace tervala::tools
