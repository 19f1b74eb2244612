#pragma once

#include <optional>
#include <vector>

#include "support/Geometry.h"

namespace tervala {

// One display: its whole frame and the part left free by the menu bar and the Dock, in global
// bottom-left-origin coordinates.
struct Screen {
    Rect frame;
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;

    // In the platform's order; the first is the primary screen.
    virtual std::vector<Screen> screens() const = 0;
    // The screen of the window with the keyboard focus, if any.
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual Point mouseLocation() const = 0;
};

}  // namespace tervala
