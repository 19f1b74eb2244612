#include "platform/sim/SimHotKeys.h"

#include <algorithm>

namespace tervala::sim {

namespace {

// The system's own reading of the held modifiers in Carbon's mask; Caps Lock plays no part.
std::uint32_t carbonModifiers(std::uint64_t flags) {
    constexpr std::pair<std::uint64_t, std::uint32_t> bits[] = {{EventFlags::command, 0x100},
                                                                {EventFlags::shift, 0x200},
                                                                {EventFlags::option, 0x800},
                                                                {EventFlags::control, 0x1000}};
    std::uint32_t mask = 0;
    for (const auto& [flag, bit] : bits) {
        if (flags & flag) {
            mask |= bit;
        }
    }
    return mask;
}

}  // namespace

void SimHotKeys::installEventHandler(Handler handler) {
    handlers_.push_back(std::move(handler));
}

HotKeys::Registration SimHotKeys::registerEventHotKey(std::uint32_t keyCode,
                                                      std::uint32_t modifiers, EventHotKeyID id) {
    const Combination combination{keyCode, modifiers};
    const bool ours = std::ranges::any_of(
        registered_, [&](const auto& entry) { return entry.second.combination == combination; });
    if (ours || heldByOtherPrograms.contains(combination)) {
        return {eventHotKeyExistsErr, std::nullopt};
    }
    const auto ref = EventHotKeyRef{nextRef_++};
    registered_[ref] = {combination, id};
    return {0, ref};
}

HotKeys::Status SimHotKeys::unregisterEventHotKey(EventHotKeyRef ref) {
    constexpr Status invalidRef = -50;  // paramErr
    return registered_.erase(ref) ? 0 : invalidRef;
}

bool SimHotKeys::userKeyDown(const KeyEvent& event) {
    const Combination combination{event.keyCode, carbonModifiers(event.flags)};
    const auto found = std::ranges::find_if(
        registered_, [&](const auto& entry) { return entry.second.combination == combination; });
    if (found == registered_.end()) {
        return false;
    }
    if (!event.isAutoRepeat) {
        const EventHotKeyID pressed = found->second.id;
        // A handler may unregister hot keys or install another handler while it runs.
        const auto handlers = handlers_;
        for (const auto& handler : handlers) {
            handler(pressed);
        }
    }
    return true;
}

std::vector<SimHotKeys::Registered> SimHotKeys::registered() const {
    std::vector<Registered> all;
    for (const auto& [ref, registration] : registered_) {
        all.push_back(registration);
    }
    return all;
}

std::optional<std::string> SimHotKeys::bindingLine(std::uint32_t keyCode, std::uint32_t modifiers,
                                                   EventHotKeyID id) const {
    if (!bindsKeysItself) {
        return std::nullopt;
    }
    return "bind " + std::to_string(keyCode) + " " + std::to_string(modifiers) + " press " +
           std::to_string(id.id);
}

}  // namespace tervala::sim
