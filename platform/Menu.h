#pragma once

#include <string>
#include <vector>

#include "platform/MenuItem.h"

namespace tervala {

// A menu as a plain value: the core builds it, a port shows it.
struct Menu {
    std::string title;
    std::vector<MenuItem> items;

    bool operator==(const Menu&) const = default;
};

inline bool MenuItem::operator==(const MenuItem& other) const {
    const bool sameSubmenu =
        submenu == other.submenu || (submenu && other.submenu && *submenu == *other.submenu);
    return title == other.title && action == other.action && target == other.target &&
           keyEquivalent == other.keyEquivalent &&
           keyEquivalentModifierMask == other.keyEquivalentModifierMask &&
           isEnabled == other.isEnabled && state == other.state &&
           isSeparator == other.isSeparator && sameSubmenu;
}

}  // namespace tervala
