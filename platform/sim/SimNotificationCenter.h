#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/SimEventLoop.h"

namespace tervala::sim {

// Named observers that a test or scenario posts to; each delivery runs on a later turn of the
// main loop, as the platform queues it.
class SimNotificationCenter {
public:
    explicit SimNotificationCenter(SimEventLoop& loop) : loop_(loop) {}

    void observe(const std::string& name, std::function<void()> handler) {
        observers_[name].push_back(std::move(handler));
    }

    void post(const std::string& name) {
        auto found = observers_.find(name);
        if (found == observers_.end()) {
            return;
        }
        for (const auto& handler : found->second) {
            loop_.post(handler);
        }
    }

    std::size_t observerCount(const std::string& name) const {
        auto found = observers_.find(name);
        return found == observers_.end() ? 0 : found->second.size();
    }

private:
    SimEventLoop& loop_;
    std::map<std::string, std::vector<std::function<void()>>> observers_;
};

}  // namespace tervala::sim
