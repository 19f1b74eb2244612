#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/LoginItemService.h"

namespace tervala::qt {

// Launch at login as an XDG autostart entry: a desktop entry in the autostart folder that the
// session starts at login. The entry is ours alone; one that the user switched off (Hidden or
// not enabled) counts as not registered.
class XdgLoginItemService final : public LoginItemService {
public:
    // folder: the autostart folder ($XDG_CONFIG_HOME/autostart); command: what the entry
    // starts, the program's own path first.
    XdgLoginItemService(std::filesystem::path folder, std::string name,
                        std::vector<std::string> command);

    Status status() const override;
    std::optional<std::string> registerService() override;
    std::optional<std::string> unregisterService() override;

    const std::filesystem::path& entryPath() const { return entry_; }
    // The entry's text as it is written.
    std::string entryText() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path entry_;
    std::string name_;
    std::vector<std::string> command_;
};

}  // namespace tervala::qt
