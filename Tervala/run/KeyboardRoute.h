#pragma once

#include <optional>
#include <string>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "Tervala/run/CommandKeys.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/support/Task.h"

namespace tervala {

class TranslateAction;

// The fall-back route: the front application selects, copies and pastes with its own commands
// through synthetic keys, around a saved pasteboard.
class KeyboardRoute {
public:
    explicit KeyboardRoute(TranslateAction& action) : action_(action) {}

    Task<RouteOutcome> runWithKeyboard(int pid);

private:
    // What the front application put on the pasteboard after Command+C, within timeout.
    Task<std::optional<std::string>> copy(CommandKeys keys, std::chrono::duration<double> timeout);
    void collapseSelection();

    TranslateAction& action_;
};

}  // namespace tervala
