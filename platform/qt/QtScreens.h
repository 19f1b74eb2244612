#pragma once

#include "platform/Screens.h"

namespace tervala::qt {

// The displays Qt reports, each with its whole and its available geometry.
class QtScreens final : public Screens {
public:
    std::vector<Screen> screens() const override;
    // The screen of the focused window, else the primary screen.
    std::optional<Screen> mainScreen() const override;
    Point mouseLocation() const override;
};

}  // namespace tervala::qt
