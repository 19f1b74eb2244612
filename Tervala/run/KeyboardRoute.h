#pragma once

#include <optional>
#include <string>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "Tervala/run/CommandKeys.h"
#include "Tervala/run/Press.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/RouteToolbox.h"
#include "support/Task.h"

namespace tervala {

// The fall-back route: the front application selects, copies and pastes with its own commands
// through synthetic keys, around a saved pasteboard.
class KeyboardRoute {
public:
    KeyboardRoute(RouteToolbox& toolbox, FocusedText::Source& focusedText, Pasteboard& pasteboard,
                  Keyboard& keyboard, InputSources& inputSources,
                  const DesktopConventions& conventions)
        : toolbox_(toolbox),
          focusedText_(focusedText),
          pasteboard_(pasteboard),
          keyboard_(keyboard),
          inputSources_(inputSources),
          conventions_(conventions) {}

    Task<RouteOutcome> runWithKeyboard(Press& press, int pid);

private:
    // The saved pasteboard, and the change count of the last contents the program knows of.
    struct Saved {
        ClipboardSnapshot snapshot;
        std::int64_t count;
        // False once another program's copy could not be read whole: then nothing may be
        // copied or pasted over it.
        bool whole = true;
        // Another program copied since: what the user now has.
        bool copiedElsewhere(const Pasteboard& pasteboard) const;
        // What another program copied is what the user now has, so it is what goes back.
        // Leaves whole false when it cannot be read whole.
        void takeAgainIfCopiedElsewhere(Pasteboard& pasteboard);
        // What the user has is left alone when another program copied it.
        void restoreUnlessCopiedElsewhere(const Pasteboard& pasteboard);
    };
    // Why nothing may be sent to the focus: an application that does not answer, a password
    // field, a terminal, or something that takes no text.
    std::optional<RouteOutcome> refusalBeforeKeys(Press& press, const FocusedText::Lookup& focus);
    // What the front application put on the pasteboard after Command+C, within timeout. Another
    // program's copy is saved first, so that the application's copy does not replace it; when
    // it cannot be, nothing is sent.
    Task<std::optional<std::string>> copy(CommandKeys keys, std::chrono::duration<double> timeout,
                                          Saved& saved);
    void collapseSelection();

    RouteToolbox& toolbox_;
    FocusedText::Source& focusedText_;
    Pasteboard& pasteboard_;
    Keyboard& keyboard_;
    InputSources& inputSources_;
    const DesktopConventions& conventions_;
};

}  // namespace tervala
