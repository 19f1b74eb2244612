#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/SimElement.h"
#include "support/EventLoop.h"
#include "support/Geometry.h"

namespace tervala::sim {

// A running application of the simulated desktop, with the habits found in real ones.
class SimDesktopApp {
public:
    // What the application does when "AXSelectedText" is set.
    enum class SelectedTextWrite {
        replaces,        // replaces the selection, one undo step
        changesNothing,  // reports success and leaves the text alone
        changesMore,     // replaces the selection and appends extraOnWrite (an autocorrection)
        replacesLate,    // reports success at once and replaces the selection lateWriteDelay later
    };

    SimDesktopApp(int pid, std::optional<std::string> bundleIdentifier);

    // Gives the keyboard focus to element (or to nothing) and makes it part of this application.
    void focus(std::shared_ptr<SimElement> element);

    const int pid;
    const std::optional<std::string> bundleIdentifier;
    std::shared_ptr<SimElement> focused;
    // Its window in front, top-left origin; absent for an application without one.
    std::optional<Rect> windowFrame;

    bool accessible = true;  // false: no accessibility support at all
    // The tree (and so the focused element) appears only once "AXManualAccessibility" is set,
    // as in Chromium-based applications; acceptsManualAccessibility says whether it may be set.
    bool treeNeedsManualAccessibility = false;
    bool acceptsManualAccessibility = false;
    bool manualAccessibility = false;
    int manualAccessibilityRequests = 0;
    bool ignoresSelectedTextRange = false;
    SelectedTextWrite selectedTextWrite = SelectedTextWrite::replaces;
    std::u16string extraOnWrite = u" ";
    Duration lateWriteDelay = std::chrono::milliseconds(60);
    bool answersCopy = true;
    bool answers = true;   // false: every accessibility question times out
    bool stopped = false;  // its process is stopped (SIGSTOP), as the workspace tells
    float messagingTimeout = 0;
    // Called before the application answers a question about one of its elements, or takes a
    // new value for it (setting): an application that edits its text while being asked.
    std::function<void(SimElement&, std::string_view attribute, bool setting)> beforeAnswering;
};

}  // namespace tervala::sim
