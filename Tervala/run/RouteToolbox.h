#pragma once

#include <cstdint>
#include <string>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "Tervala/run/Press.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/RunCollaborators.h"
#include "support/Task.h"

namespace tervala {

// What every route of a run shares: the collaborators, the translation with its progress
// toasts, the paste around a saved pasteboard, and the wait for the user's modifier keys.
class RouteToolbox {
public:
    explicit RouteToolbox(RunCollaborators collaborators) : c_(collaborators) {}

    // The English of text by the press's slot, with the progress toasts at the press's hint.
    Task<std::string> translate(const Press& press, std::string text);

    // Pastes text over the selection with a synthetic Command+V around a saved pasteboard;
    // false, with nothing done, when the pasteboard could not be saved whole.
    Task<bool> pasteKeepingClipboard(std::string text);
    // Pastes text over the selection, then puts saved back unless someone else wrote to the
    // pasteboard within the settle time.
    Task<void> paste(std::uint16_t pasteKey, std::string text, ClipboardSnapshot saved);

    // Waits until Shift, Control, Option and Command are all up, 1.5 s at most, so that keys
    // sent afterwards are not read together with the user's shortcut.
    Task<void> waitForModifierRelease();

    // True while the press's application is still the one in front, so that keys sent now reach it
    // and not whatever the user switched to meanwhile.
    bool isStillInFront(const Press& press) const;
    // Whether the press's program is stopped, so that keys would wait in its queue.
    bool isStopped(const Press& press) const;

    // Where a message about the press's application goes when its field gave no place: below
    // the top of its window, where a first line of text stands, rather than at the mouse.
    std::optional<Rect> windowHint(const Press& press) const;
    // A field's rectangle where its middle lies in the press's window; else that window's hint,
    // since some applications (Konsole) give rectangles that are not on the screen's scale.
    std::optional<Rect> withinWindow(const Press& press, std::optional<Rect> rect) const;
    // The end of a run whose application did not answer in time: nothing is sent to it, since
    // its queue would take keys and act on them once it runs again.
    RouteOutcome unanswered(Press& press) const;

    // True when the hidden "writeMethod" setting asks for a direct accessibility write.
    bool writesDirectly() const;

private:
    Task<std::string> translateWithAI(const Press& press, std::string text);
    Task<std::string> translateQuickly(const Press& press, std::string text);
    Task<void> showQuickProgress(const Press& press);

    RunCollaborators c_;
};

}  // namespace tervala
