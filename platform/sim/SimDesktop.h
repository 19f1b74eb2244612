#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/DesktopConventions.h"
#include "platform/KeyEvent.h"
#include "platform/sim/SimDesktopApp.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimPasteboard.h"

namespace tervala::sim {

// The running applications and what they do with the keyboard: the one in front receives every
// key, synthetic or typed by the user, and acts on it as a text editor of the desktop whose
// conventions it follows does.
class SimDesktop {
public:
    SimDesktop(SimEventLoop& loop, SimInputSources& inputSources, SimPasteboard& pasteboard,
               const DesktopConventions& conventions);

    // Starts an application; the first one started comes to the front.
    SimDesktopApp& launch(int pid, std::optional<std::string> bundleIdentifier);
    // Starts an application whose focus is a text field holding value with a caret at its end.
    SimDesktopApp& launchWithTextField(int pid, std::optional<std::string> bundleIdentifier,
                                       std::u16string value);
    SimDesktopApp* application(int pid);
    SimDesktopApp* frontApplication();
    // The front application's focused element, if any.
    SimElement* focusedElement();

    void bringToFront(int pid) { frontPid = pid; }

    // The user types text into the focused field at the given moment of the loop's clock. With
    // leaveComposing the last unit stays with the Korean input method, not yet committed.
    void typeAt(Duration when, std::u16string text, bool leaveComposing = false);

    // A key event reaching the front application.
    void deliverKey(const KeyEvent& event);

    std::optional<int> frontPid;
    std::map<int, SimDesktopApp> applications;

private:
    // The character a key types in the plain layout that commands are read in.
    std::optional<char16_t> commandCharacter(std::uint16_t keyCode) const;
    void type(const std::u16string& text, bool leaveComposing);

    SimEventLoop& loop_;
    SimInputSources& inputSources_;
    SimPasteboard& pasteboard_;
    const DesktopConventions& conventions_;
};

}  // namespace tervala::sim
