#pragma once

#include "Tervala/run/Press.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/RouteToolbox.h"
#include "platform/TextView.h"
#include "support/Task.h"

namespace tervala {

// The route for a press while the program itself is in front: its own focused text view is
// read and written directly, with its own undo.
class OwnWindowRoute {
public:
    OwnWindowRoute(RouteToolbox& toolbox, Windows& windows, Keyboard& keyboard)
        : toolbox_(toolbox), windows_(windows), keyboard_(keyboard) {}

    Task<RouteOutcome> runInOwnWindow(Press& press);

private:
    TextView* focusedTextView();

    RouteToolbox& toolbox_;
    Windows& windows_;
    Keyboard& keyboard_;
};

}  // namespace tervala
