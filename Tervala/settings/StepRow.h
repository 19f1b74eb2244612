#pragma once

#include <optional>
#include <string>

#include "platform/ViewNode.h"

namespace tervala {

// One numbered setup step: a circle with its number or a check mark, a title, a detail and
// an optional control on the right.
struct StepRow {
    int number = 0;
    bool done = false;
    std::string title{};
    std::string detail{};
    std::optional<ViewNode> accessory{};

    ViewNode body() const;
};

}  // namespace tervala
