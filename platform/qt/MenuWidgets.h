#pragma once

#include <functional>

#include <QKeySequence>
#include <QMenu>

#include "platform/Menu.h"

namespace tervala::qt {

// The key sequence of an item's key equivalent. The core's Command is the Control key here.
QKeySequence keySequenceOf(const MenuItem& item);

// Fills widget with the items of menu (submenus included), replacing what it held. chosen is
// called on a later turn of the loop with the item the user picked, since the picked item's
// action may rebuild the menu it belongs to.
void fillMenu(QMenu& widget, const Menu& menu, const std::function<void(const MenuItem&)>& chosen);

}  // namespace tervala::qt
