#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "support/Defaults.h"

namespace tervala::posix {

// The user defaults of a real install: one JSON file that the program and the terminal's
// `tervala defaults` share. Strings, booleans and integers are stored as themselves, data as
// {"data": "<base64>"}; entries of a shape it does not know are kept and written back untouched.
//
// A change takes an advisory lock on a file beside it, reads the file afresh, changes its one key
// and replaces the file by a new one (written, synced, renamed, the folder synced), so that
// writers never lose each other's keys. Reads follow changes made by others. A file that cannot
// be taken for a defaults file (no JSON object, too deep or too large, no regular file) is kept
// aside under a name of its own and the store starts empty; a file that exists but cannot be
// read keeps the store read-only for the run.
class FileDefaults final : public Defaults {
public:
    // How the store tells its user of a damaged or unreadable file; each is told once.
    using Notice = std::function<void(const std::string&)>;

    // No defaults file nests deeper; a reader that recursed through one would run out of stack.
    static constexpr int maximumDepth = 64;
    // A larger file is taken for damaged instead of being read into memory.
    static constexpr std::size_t maximumSize = std::size_t{1024} * 1024;

    // Without a notice, notices go to the program's log.
    explicit FileDefaults(std::filesystem::path file, Notice notice = {});

    // $XDG_CONFIG_HOME/tervala/defaults.json, else ~/.config/tervala/defaults.json.
    static std::filesystem::path standardLocation();

    std::optional<DefaultsValue> object(std::string_view key) const override;
    // A failed save keeps the value for this run and is logged.
    void set(std::string_view key, DefaultsValue value) override;
    void remove(std::string_view key) override;
    std::map<std::string, DefaultsValue> dictionary() const override;

    // Stores value under key, or removes the key when there is no value; gives why the file was
    // not saved. The value is kept for this run either way.
    std::optional<std::string> change(std::string_view key, std::optional<DefaultsValue> value);

private:
    // A version of the file; a rename by another writer changes at least the inode.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Identity& other) const;
    };
    struct Contents {
        std::map<std::string, DefaultsValue, std::less<>> values;
        std::map<std::string, nlohmann::json, std::less<>> unknown;
        bool operator==(const Contents&) const = default;
    };
    struct FileRead;

    static Identity identityOf(const struct stat& info);
    FileRead read() const;
    void refresh() const;
    // Makes what was read the store's contents; a damaged file is kept aside first, under the
    // lock that the caller holds.
    void takeUp(FileRead found) const;
    std::optional<std::string> keepDamaged(const std::string& why) const;
    std::optional<std::string> save(const Contents& contents);
    void becomeReadOnly(const std::string& why) const;
    void tell(const std::string& text) const;

    std::filesystem::path file_;
    Notice notice_;
    // What reads give: the file as last seen, with this run's unsaved changes.
    mutable Contents contents_;
    mutable std::optional<Identity> seen_;
    mutable std::optional<std::string> readOnly_;  // why nothing is saved over the file this run
};

}  // namespace tervala::posix
