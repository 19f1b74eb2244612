#include "platform/qt/QtStatusItem.h"

#include <QCursor>

#include "platform/qt/MenuWidgets.h"
#include "support/Logger.h"

namespace tervala::qt {

QtStatusItem::QtStatusItem() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        appLog().error(
            "no tray host on this desktop: the status item is not shown; start the program "
            "again to open its settings");
    }
    button_.changed = [this] { refreshLook(); };
    tray_.setContextMenu(&widget_);
    QObject::connect(&widget_, &QMenu::aboutToShow, &widget_, [this] { rebuild(); });
    // A click on the item opens the menu, as a menu-bar item does.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &widget_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             widget_.popup(QCursor::pos());
                         }
                     });
}

void QtStatusItem::setMenu(const Menu& menu, MenuDelegate* delegate) {
    menu_ = menu;
    delegate_ = delegate;
    fill();
}

void QtStatusItem::rebuild() {
    if (delegate_) {
        delegate_->menuNeedsUpdate(menu_);
    }
    fill();
}

void QtStatusItem::fill() {
    fillMenu(widget_, menu_, [this](const MenuItem& item) {
        if (item.target == MenuItem::Target::delegate && delegate_ && !item.action.empty()) {
            delegate_->performMenuAction(item.action);
        }
    });
}

void QtStatusItem::refreshLook() {
    tray_.setIcon(button_.icon());
    tray_.setToolTip(QString::fromStdString(button_.toolTip()));
    // Shown once there is something to show.
    if (!tray_.isVisible() && !tray_.icon().isNull()) {
        tray_.show();
    }
}

}  // namespace tervala::qt
