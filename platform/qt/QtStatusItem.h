#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/StatusItem.h"
#include "platform/qt/QtStatusBarButton.h"

namespace tervala::qt {

// The status item as a tray icon: a StatusNotifierItem where the desktop has a watcher, an
// XEmbed icon where it has a tray, nothing to see (and a log line saying so) where neither.
// Its menu is rebuilt by the delegate each time it is about to open.
class QtStatusItem final : public StatusItem {
public:
    QtStatusItem();
    QtStatusItem(const QtStatusItem&) = delete;
    QtStatusItem& operator=(const QtStatusItem&) = delete;

    StatusBarButton* button() override { return &button_; }
    void setMenu(const Menu& menu, MenuDelegate* delegate) override;

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menuWidget() { return widget_; }

private:
    void rebuild();
    void fill();
    void refreshLook();

    QtStatusBarButton button_;
    QMenu widget_;
    QSystemTrayIcon tray_;
    Menu menu_;
    MenuDelegate* delegate_ = nullptr;
};

}  // namespace tervala::qt
