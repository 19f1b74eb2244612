#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/KeyEvent.h"

namespace tervala {

struct Menu;

// One entry of a menu, as a plain value the menu ports take.
struct MenuItem {
    // Where the action goes: the key window's responder chain, or the menu's delegate.
    enum class Target { responderChain, delegate };
    enum class State { off = 0, on = 1 };

    std::string title;
    // A selector-like name ("copy:", "openSettings"); empty when the item does nothing.
    std::string action;
    Target target = Target::responderChain;
    std::string keyEquivalent;
    std::uint64_t keyEquivalentModifierMask = EventFlags::command;
    bool isEnabled = true;
    State state = State::off;
    bool isSeparator = false;
    // Shared and immutable, so that copies of an item stay independent values.
    std::shared_ptr<const Menu> submenu;

    static MenuItem separator() {
        MenuItem item;
        item.isEnabled = false;
        item.isSeparator = true;
        return item;
    }

    // Compares submenus by content; defined with Menu, which must be complete for it.
    bool operator==(const MenuItem& other) const;
};

}  // namespace tervala
