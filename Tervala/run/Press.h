#pragma once

#include <optional>
#include <string>

#include "Tervala/shortcuts/Shortcut.h"
#include "Tervala/support/EventLoop.h"
#include "Tervala/support/Geometry.h"
#include "platform/Workspace.h"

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
