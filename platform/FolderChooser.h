#pragma once

#include <optional>
#include <string>

#include "support/Task.h"

namespace tervala {

// The desktop's own dialog for picking a folder.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;

    // The folder the user picked, the dialog opened at start; absent when the user cancelled.
    virtual Task<std::optional<std::string>> chooseFolder(std::string title, std::string start) = 0;
};

}  // namespace tervala
