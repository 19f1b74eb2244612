#pragma once

#include <QSystemTrayIcon>

#include "platform/StatusBar.h"
#include "platform/qt/QtStatusItem.h"

namespace tervala::qt {

class QtStatusBar final : public StatusBar {
public:
    // The length is the tray's to decide.
    std::shared_ptr<StatusItem> statusItemWithLength(double /*length*/) override {
        return std::make_shared<QtStatusItem>();
    }
    // A StatusNotifierItem host or an XEmbed tray.
    bool showsItems() const override { return showsItems_; }

private:
    // Asked once, since asking is a blocking call on the session bus.
    bool showsItems_ = QSystemTrayIcon::isSystemTrayAvailable();
};

}  // namespace tervala::qt
