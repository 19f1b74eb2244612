#pragma once

#include "platform/StatusBar.h"
#include "platform/qt/QtStatusItem.h"

namespace tervala::qt {

class QtStatusBar final : public StatusBar {
public:
    // The length is the tray's to decide.
    std::shared_ptr<StatusItem> statusItemWithLength(double /*length*/) override {
        return std::make_shared<QtStatusItem>();
    }
};

}  // namespace tervala::qt
