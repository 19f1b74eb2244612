#include "platform/sim/SimApplication.h"

namespace tervala::sim {

SimApplication::SimApplication(int pid, std::optional<std::string> bundleIdentifier)
    : pid(pid), bundleIdentifier(std::move(bundleIdentifier)) {}

void SimApplication::focus(std::shared_ptr<SimElement> element) {
    if (element) {
        element->pid = pid;
    }
    focused = std::move(element);
}

}  // namespace tervala::sim
