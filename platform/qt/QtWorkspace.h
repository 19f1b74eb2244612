#pragma once

#include "platform/Workspace.h"

namespace tervala::qt {

// The workspace: this program's own process, and addresses opened by the desktop's handler.
// Which program is in front is the window system's to say (X11Workspace wraps this one).
class QtWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    int processIdentifier() const override;
    bool isStopped(int processIdentifier) const override;
    // Web and file addresses only: another scheme (a settings pane of another system) has no
    // handler here and is refused rather than handed to whatever claims it.
    bool openURL(const std::string& url) override;
};

}  // namespace tervala::qt
