#pragma once

#include <memory>

#include "platform/StatusItem.h"

namespace tervala {

// The system's menu bar, where programs place their status items.
class StatusBar {
public:
    // A length that follows the item's content.
    static constexpr double variableLength = -1;

    virtual ~StatusBar() = default;

    virtual std::shared_ptr<StatusItem> statusItemWithLength(double length) = 0;
    // Whether the desktop shows status items at all; one without a status area shows none.
    virtual bool showsItems() const = 0;
};

}  // namespace tervala
