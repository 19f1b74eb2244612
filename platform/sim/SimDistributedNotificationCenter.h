#pragma once

#include "platform/DistributedNotificationCenter.h"
#include "platform/sim/SimNotificationCenter.h"

namespace tervala::sim {

class SimDistributedNotificationCenter final : public DistributedNotificationCenter,
                                               public SimNotificationCenter {
public:
    using SimNotificationCenter::SimNotificationCenter;

    void addObserver(const std::string& name, std::function<void()> block) override {
        observe(name, std::move(block));
    }
};

}  // namespace tervala::sim
