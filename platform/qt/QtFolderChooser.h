#pragma once

#include "platform/FolderChooser.h"

namespace tervala::qt {

// Qt's folder dialog (the desktop's own where a platform theme offers one), opened without
// blocking the main loop.
class QtFolderChooser final : public FolderChooser {
public:
    Task<std::optional<std::string>> chooseFolder(std::string title, std::string start) override;
};

}  // namespace tervala::qt
