#include "platform/sim/SimLocalKeyMonitors.h"

#include <vector>

namespace tervala::sim {

namespace {

std::uint64_t maskOf(const KeyEvent& event) {
    return event.type < 64 ? std::uint64_t{1} << event.type : 0;
}

}  // namespace

std::optional<LocalKeyMonitors::Token> SimLocalKeyMonitors::addLocalMonitorForEvents(
    std::uint64_t mask, Handler handler) {
    if (refusesMonitors) {
        return std::nullopt;
    }
    Token token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

void SimLocalKeyMonitors::removeMonitor(Token token) {
    monitors_.erase(token);
}

std::optional<KeyEvent> SimLocalKeyMonitors::filter(const KeyEvent& event) {
    // A handler may add or remove monitors, its own included, so the round works on the tokens
    // present when the event arrived and skips any removed meanwhile.
    std::vector<Token> tokens;
    for (const auto& [token, monitor] : monitors_) {
        tokens.push_back(token);
    }
    std::optional<KeyEvent> passed = event;
    for (Token token : tokens) {
        auto found = monitors_.find(token);
        if (found == monitors_.end() || (found->second.mask & maskOf(*passed)) == 0) {
            continue;
        }
        Handler handler = found->second.handler;
        passed = handler(*passed);
        if (!passed) {
            return std::nullopt;
        }
    }
    return passed;
}

}  // namespace tervala::sim
