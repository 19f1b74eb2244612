#pragma once

#include "platform/DarwinNotifications.h"
#include "platform/sim/SimNotificationCenter.h"

namespace tervala::sim {

class SimDarwinNotifications final : public DarwinNotifications, public SimNotificationCenter {
public:
    using SimNotificationCenter::SimNotificationCenter;

    int registerDispatch(const std::string& name, std::function<void()> handler) override {
        observe(name, std::move(handler));
        return ++lastToken_;
    }

private:
    int lastToken_ = 0;
};

}  // namespace tervala::sim
