#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/DarwinNotifications.h"

namespace tervala::qt {

// Named notifications posted to the program over the session bus (its Post method). A name
// posted before anyone registered for it is dropped, as notify(3) drops it.
class BusNotifications final : public DarwinNotifications {
public:
    int registerDispatch(const std::string& name, std::function<void()> handler) override;

    // A name arrived from the bus; on the main thread.
    void deliver(const std::string& name);

private:
    std::multimap<std::string, std::function<void()>> handlers_;
    int nextToken_ = 1;
};

}  // namespace tervala::qt
