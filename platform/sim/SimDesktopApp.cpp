#include "platform/sim/SimDesktopApp.h"

namespace tervala::sim {

SimDesktopApp::SimDesktopApp(int pid, std::optional<std::string> bundleIdentifier)
    : pid(pid), bundleIdentifier(std::move(bundleIdentifier)) {}

void SimDesktopApp::focus(std::shared_ptr<SimElement> element) {
    if (element) {
        element->pid = pid;
    }
    focused = std::move(element);
}

}  // namespace tervala::sim
