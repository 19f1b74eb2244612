#pragma once

#include <optional>
#include <string>

#include "Tervala/shortcuts/Shortcut.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"
#include "support/Geometry.h"

namespace tervala {

// The facts of one press of a shortcut, made when the run starts and handed down its routes.
struct Press {
    Shortcut::Slot slot;
    RunningApplication application;
    WallTime start;
    // Where this run's toasts appear; it starts where the previous run left it.
    std::optional<Rect> hint;
    // The route or write method the run used, for the log.
    std::string route;
};

}  // namespace tervala
