#pragma once

#include <string>
#include <vector>

#include "platform/Workspace.h"
#include "platform/sim/SimDesktop.h"

namespace tervala::sim {

class SimWorkspace final : public Workspace {
public:
    explicit SimWorkspace(SimDesktop& desktop) : desktop_(desktop) {}

    std::optional<RunningApplication> frontmostApplication() const override {
        const SimDesktopApp* app = desktop_.frontApplication();
        if (!app) {
            return std::nullopt;
        }
        return RunningApplication{app->pid, app->bundleIdentifier, app->windowFrame};
    }
    int processIdentifier() const override { return ownPid; }
    bool isStopped(int processIdentifier) const override {
        const SimDesktopApp* app = desktop_.application(processIdentifier);
        return app && app->stopped;
    }
    std::vector<std::string> desktopLimits() const override { return limits; }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return opensURLs;
    }

    int ownPid = 100;
    bool opensURLs = true;
    // What the scene's desktop does not let the program do.
    std::vector<std::string> limits;
    std::vector<std::string> openedURLs;

private:
    SimDesktop& desktop_;
};

}  // namespace tervala::sim
