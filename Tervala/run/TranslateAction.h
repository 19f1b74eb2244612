#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tervala/run/AccessibilityRoute.h"
#include "Tervala/run/KeyboardRoute.h"
#include "Tervala/run/OwnWindowRoute.h"
#include "Tervala/run/Press.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/RouteToolbox.h"
#include "Tervala/run/RunCollaborators.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "support/Geometry.h"
#include "support/Liveness.h"
#include "support/Task.h"

namespace tervala {

// Turns one press of a global shortcut into one translation run: the checks, the busy flag, the
// route chosen by the front application, and at most one message when it ends.
class TranslateAction {
public:
    using Collaborators = RunCollaborators;
    using Outcome = RouteOutcome;

    // How long a message that ends a press stays up, in seconds.
    static constexpr double messageDuration = 2.2;

    explicit TranslateAction(Collaborators collaborators);
    TranslateAction(const TranslateAction&) = delete;
    TranslateAction& operator=(const TranslateAction&) = delete;

    // Called with true when a run starts and with false when it ends.
    std::function<void(bool)> onBusyChange;
    // Opens the settings window; set by the composition root.
    std::function<void()> showSettings;

    // Starts a run for slot unless one is under way or a check refuses; returns at once.
    void run(Shortcut::Slot slot);

    bool isBusy() const { return isBusy_; }
    Shortcut::Slot mode() const { return mode_; }
    // The current or last press's hint and route; they keep their values until the next run.
    std::optional<Rect> lastHint() const { return press_ ? press_->hint : std::nullopt; }
    std::string lastRoute() const { return press_ ? press_->route : std::string(); }

    // The user's message for a failed translation. Language-pack errors and a missing AI tool
    // also call openSettings; any unknown error is logged.
    static std::string describe(const std::exception_ptr& error,
                                const std::function<void()>& openSettings = {});

private:
    void setBusy(bool busy);
    void openSettings();
    Task<void> perform(std::shared_ptr<Press> press);
    Task<Outcome> route(Press& press);
    void finish(const Outcome& outcome, const Press& press);

    Collaborators c_;
    RouteToolbox toolbox_;
    OwnWindowRoute ownWindowRoute_;
    AccessibilityRoute accessibilityRoute_;
    KeyboardRoute keyboardRoute_;

    bool isBusy_ = false;
    Shortcut::Slot mode_ = Shortcut::Slot::quick;
    // The current or last press, shared with its run.
    std::shared_ptr<Press> press_;
    // Lets the queued opening of the settings window tell that this action is gone.
    Liveness<TranslateAction> liveness_{*this};
};

}  // namespace tervala
