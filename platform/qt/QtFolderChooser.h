#pragma once

#include <memory>

#include "platform/FolderChooser.h"

class QFileDialog;

namespace tervala::qt {

// Qt's folder dialog (the desktop's own where a platform theme offers one), opened without
// blocking the main loop.
class QtFolderChooser final : public FolderChooser {
public:
    QtFolderChooser();
    ~QtFolderChooser() override;
    QtFolderChooser(const QtFolderChooser&) = delete;
    QtFolderChooser& operator=(const QtFolderChooser&) = delete;

    Task<std::optional<std::string>> chooseFolder(std::string title, std::string start) override;

private:
    // One dialog for the program's life, hidden between uses: Qt 6.4's accessibility bridge may
    // still answer a question about a dialog deleted as it closed, and crash.
    std::unique_ptr<QFileDialog> dialog_;
};

}  // namespace tervala::qt
