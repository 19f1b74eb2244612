#pragma once

#include <string>

#include "platform/Menu.h"

namespace tervala {

// The owner of a menu that is rebuilt each time it opens and receives its items' actions.
class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;

    // The menu is about to open: the delegate rebuilds it in place.
    virtual void menuNeedsUpdate(Menu& menu) = 0;
    // The user chose an item whose target is the delegate.
    virtual void performMenuAction(const std::string& action) = 0;
};

}  // namespace tervala
