#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/Geometry.h"

namespace tervala {

// A running application as the workspace reports it.
struct RunningApplication {
    int processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    // Its window in front, in the accessibility's top-left-origin screen space, where known.
    std::optional<Rect> windowFrame;
    bool operator==(const RunningApplication&) const = default;
};

// The desktop's workspace: which application is in front, who we are, and opening addresses.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This program's own process identifier.
    virtual int processIdentifier() const = 0;
    // Whether the process is stopped: keys sent to it would wait in its queue and act once it
    // runs again, on whatever it shows then.
    virtual bool isStopped(int processIdentifier) const = 0;
    // Opens an address (a settings pane, a web page) with the desktop's handler; tells whether
    // it was opened.
    virtual bool openURL(const std::string& url) = 0;
    // What this desktop does not let the program do, one line each for the user to read.
    virtual std::vector<std::string> desktopLimits() const { return {}; }
};

}  // namespace tervala
