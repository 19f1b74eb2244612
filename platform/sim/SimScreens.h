#pragma once

#include "platform/Screens.h"

namespace tervala::sim {

// The displays and the mouse pointer. By default one 1440 by 900 screen with the menu bar on
// top and the Dock at the bottom.
class SimScreens final : public Screens {
public:
    std::vector<Screen> screens() const override { return list; }
    std::optional<Screen> mainScreen() const override {
        if (mainIndex && *mainIndex < list.size()) {
            return list[*mainIndex];
        }
        return std::nullopt;
    }
    Point mouseLocation() const override { return mouse; }

    std::vector<Screen> list{{{0, 0, 1440, 900}, {0, 70, 1440, 805}}};
    std::optional<std::size_t> mainIndex = 0;
    Point mouse{720, 450};
};

}  // namespace tervala::sim
