#pragma once

#include <functional>

#include <QMenu>

#include "platform/Menu.h"

namespace tervala::qt {

// Fills widget with the items of menu (submenus included), replacing what it held. chosen is
// called on a later turn of the loop with the item the user picked, since the picked item's
// action may rebuild the menu it belongs to. Key equivalents are not shown: the menu belongs to
// the panel, where no key reaches it, and Ctrl+Q there would read as the front window's Quit.
void fillMenu(QMenu& widget, const Menu& menu, const std::function<void(const MenuItem&)>& chosen);

}  // namespace tervala::qt
