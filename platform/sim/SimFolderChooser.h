#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderChooser.h"

namespace tervala::sim {

// The simulated desktop's folder dialog: it stays open until the scene answers for the user.
class SimFolderChooser final : public FolderChooser {
public:
    struct Opening {
        std::string title;
        std::string start;
    };

    Task<std::optional<std::string>> chooseFolder(std::string title, std::string start) override;

    bool isOpen() const { return static_cast<bool>(answer_); }
    // What the user does in the open dialog; nothing when none is open.
    void choose(std::string folder);
    void cancel();

    std::vector<Opening> openings;

private:
    void close(std::optional<std::string> folder);

    std::function<void(std::optional<std::string>)> answer_;
};

}  // namespace tervala::sim
