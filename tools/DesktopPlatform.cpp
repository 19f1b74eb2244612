#include "tools/DesktopPlatform.h"

#include <algorithm>
#include <stdexcept>

namespace tervala::tools {

namespace {

// A connection of its own for each X11 port, since some read on threads of their own.
std::unique_ptr<x11::X11Connection> display() {
    std::unique_ptr<x11::X11Connection> connection = x11::X11Connection::open();
    if (!connection) {
        throw std::runtime_error("no X11 display: the desktop program runs on X11 (DISPLAY)");
    }
    return connection;
}

std::unique_ptr<x11::X11KeyEventPoster> syntheticKeys() {
    std::unique_ptr<x11::X11KeyEventPoster> poster = x11::X11KeyEventPoster::open(display());
    if (!poster) {
        throw std::runtime_error("the X server has no XTest extension for synthetic keys");
    }
    return poster;
}

}  // namespace

std::vector<std::string> DesktopPlatform::applicationsOffTheBus() {
    const std::optional<std::vector<int>> onBus = accessibility_.applicationProcesses();
    if (!onBus) {
        return {};
    }
    std::vector<std::string> names;
    for (const RunningApplication& application : workspace_.applicationsWithWindows()) {
        const int pid = application.processIdentifier;
        if (pid != workspace_.processIdentifier() &&
            std::ranges::find(*onBus, pid) == onBus->end()) {
            names.push_back(application.bundleIdentifier.value_or("pid " + std::to_string(pid)));
        }
    }
    return names;
}

DesktopPlatform::DesktopPlatform(Places places)
    : defaults_(places.defaultsFile),
      permission_([this] { return applicationsOffTheBus(); }),
      keyLayouts_(display()),
      secureInput_(display()),
      loginItems_(places.autostartFolder, std::move(places.appName),
                  std::move(places.launchCommand)),
      hotKeys_(loop_, display()),
      accessibility_([this] { return workspace_.activeWindowOrigin(); }),
      keyboard_(syntheticKeys()),
      workspace_(display(), desktopWorkspace_),
      translation_(packs::PackCatalogue::standard(),
                   packs::PackLocations::fromEnvironment(
                       defaults_.string(packs::PackLocations::chosenFolderKey).value_or("")),
                   {}),
      files_(posix::PosixFileSystem::forCurrentUser()) {}

}  // namespace tervala::tools
