#include "platform/qt/MenuWidgets.h"

#include <QAction>
#include <QMetaObject>

namespace tervala::qt {

void fillMenu(QMenu& widget, const Menu& menu, const std::function<void(const MenuItem&)>& chosen) {
    widget.clear();
    for (const MenuItem& item : menu.items) {
        if (item.isSeparator) {
            widget.addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu* submenu = widget.addMenu(QString::fromStdString(item.title));
            fillMenu(*submenu, *item.submenu, chosen);
            continue;
        }
        QAction* action = widget.addAction(QString::fromStdString(item.title));
        action->setEnabled(item.isEnabled);
        if (item.state == MenuItem::State::on) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        QObject::connect(action, &QAction::triggered, &widget, [&widget, item, chosen] {
            QMetaObject::invokeMethod(
                &widget, [item, chosen] { chosen(item); }, Qt::QueuedConnection);
        });
    }
}

}  // namespace tervala::qt
