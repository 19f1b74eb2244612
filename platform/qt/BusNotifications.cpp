#include "platform/qt/BusNotifications.h"

namespace tervala::qt {

int BusNotifications::registerDispatch(const std::string& name, std::function<void()> handler) {
    handlers_.emplace(name, std::move(handler));
    return nextToken_++;
}

void BusNotifications::deliver(const std::string& name) {
    // Copied first: a handler may register more.
    std::vector<std::function<void()>> matching;
    const auto [first, last] = handlers_.equal_range(name);
    for (auto it = first; it != last; ++it) {
        matching.push_back(it->second);
    }
    for (const auto& handler : matching) {
        handler();
    }
}

}  // namespace tervala::qt
