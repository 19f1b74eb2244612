#pragma once

#include <functional>
#include <string>

namespace tervala {

// notify(3)-style named notifications, carrying nothing but their name.
class DarwinNotifications {
public:
    virtual ~DarwinNotifications() = default;

    // Calls handler on the main thread each time name is posted; gives the registration's
    // token. A registration that failed simply never fires.
    virtual int registerDispatch(const std::string& name, std::function<void()> handler) = 0;
};

}  // namespace tervala
