#pragma once

#include <map>

#include "platform/LocalKeyMonitors.h"

namespace tervala::sim {

class SimLocalKeyMonitors final : public LocalKeyMonitors {
public:
    std::optional<Token> addLocalMonitorForEvents(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Token token) override;

    // Runs an event meant for the program's windows past the monitors, oldest first; gives
    // what reaches the window, or nothing when a monitor swallowed it.
    std::optional<KeyEvent> filter(const KeyEvent& event);
    std::size_t count() const { return monitors_.size(); }

    // The scene: the platform hands out no monitor at all.
    bool refusesMonitors = false;

private:
    struct Monitor {
        std::uint64_t mask = 0;
        Handler handler;
    };

    std::map<Token, Monitor> monitors_;
    Token nextToken_ = 1;
};

}  // namespace tervala::sim
