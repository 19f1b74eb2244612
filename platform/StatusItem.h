#pragma once

#include "platform/Menu.h"
#include "platform/MenuDelegate.h"
#include "platform/StatusBarButton.h"

namespace tervala {

// The program's item in the menu bar.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The item's button, or null when the system gave it none.
    virtual StatusBarButton* button() = 0;
    // Attaches menu; delegate (not owned) rebuilds it each time it opens and gets its actions.
    virtual void setMenu(const Menu& menu, MenuDelegate* delegate) = 0;
};

}  // namespace tervala
