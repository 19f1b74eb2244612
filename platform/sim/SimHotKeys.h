#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/HotKeys.h"
#include "platform/KeyEvent.h"

namespace tervala::sim {

// The system's hot-key registry. A combination held by another program, or already registered,
// is refused with the "already exists" status; a key-down of a registered combination goes to
// the installed handlers and no further.
class SimHotKeys final : public HotKeys {
public:
    // A key code and a Carbon modifier mask.
    using Combination = std::pair<std::uint32_t, std::uint32_t>;
    struct Registered {
        Combination combination;
        EventHotKeyID id;
    };

    void installEventHandler(Handler handler) override;
    Registration registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                     EventHotKeyID id) override;
    Status unregisterEventHotKey(EventHotKeyRef ref) override;
    std::optional<std::string> bindingLine(std::uint32_t keyCode, std::uint32_t modifiers,
                                           EventHotKeyID id) const override;

    // The user's key-down: true when a registered hot key took it. Holding the keys presses the
    // hot key once; its repeats are taken without another press.
    bool userKeyDown(const KeyEvent& event);

    // The scene: combinations that other programs hold (their presses are not modelled).
    std::set<Combination> heldByOtherPrograms;
    // A desktop that binds keys itself, as a Wayland compositor does: each combination is given
    // a line "bind KEYCODE MODIFIERS press ID" for its configuration.
    bool bindsKeysItself = false;

    std::size_t handlerCount() const { return handlers_.size(); }
    std::vector<Registered> registered() const;

private:
    std::vector<Handler> handlers_;
    std::map<EventHotKeyRef, Registered> registered_;
    std::uint64_t nextRef_ = 1;
};

}  // namespace tervala::sim
