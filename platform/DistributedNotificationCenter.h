#pragma once

#include <functional>
#include <string>

namespace tervala {

// Notifications that other programs and the system post to every program of the session.
class DistributedNotificationCenter {
public:
    virtual ~DistributedNotificationCenter() = default;

    // Calls block on the main thread each time name is posted, from any sender, for the life
    // of the program.
    virtual void addObserver(const std::string& name, std::function<void()> block) = 0;
};

}  // namespace tervala
