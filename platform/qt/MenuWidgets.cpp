#include "platform/qt/MenuWidgets.h"

#include <QAction>
#include <QMetaObject>

#include "platform/KeyEvent.h"

namespace tervala::qt {

QKeySequence keySequenceOf(const MenuItem& item) {
    if (item.keyEquivalent.empty()) {
        return {};
    }
    QString text;
    const auto mask = item.keyEquivalentModifierMask;
    if ((mask & (EventFlags::command | EventFlags::control)) != 0) {
        text += QStringLiteral("Ctrl+");
    }
    if ((mask & EventFlags::option) != 0) {
        text += QStringLiteral("Alt+");
    }
    if ((mask & EventFlags::shift) != 0) {
        text += QStringLiteral("Shift+");
    }
    return QKeySequence(text + QString::fromStdString(item.keyEquivalent).toUpper());
}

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
        action->setShortcut(keySequenceOf(item));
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
