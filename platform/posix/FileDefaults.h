#pragma once

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "Tervala/support/Defaults.h"

namespace tervala {

// The user defaults of a real install: one JSON file, rewritten atomically on every change.
// Strings, booleans and integers are stored as themselves, data as {"data": "<base64>"}. A file
// that cannot be read as such is moved aside (".damaged") and the store starts empty; entries of
// a shape it does not know are kept and written back untouched.
class FileDefaults final : public Defaults {
public:
    explicit FileDefaults(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tervala/defaults.json, else ~/.config/tervala/defaults.json.
    static std::filesystem::path standardLocation();

    std::optional<DefaultsValue> object(std::string_view key) const override;
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::map<std::string, DefaultsValue> dictionary() const override;

private:
    void load();
    void save() const;

    std::filesystem::path file_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    std::map<std::string, nlohmann::json, std::less<>> unknown_;
};

}  // namespace tervala
