#include "tools/DesktopPlatform.h"

#include <algorithm>

#include "platform/qt/DesktopApplication.h"

namespace tervala::tools {

std::vector<std::string> DesktopPlatform::applicationsOffTheBus() {
    if (!display_.applicationsWithWindows) {
        return {};
    }
    const std::optional<std::vector<int>> onBus = accessibility_.applicationProcesses();
    if (!onBus) {
        return {};
    }
    std::vector<std::string> names;
    for (const RunningApplication& application : display_.applicationsWithWindows()) {
        const int pid = application.processIdentifier;
        if (pid != desktopWorkspace_.processIdentifier() &&
            std::ranges::find(*onBus, pid) == onBus->end()) {
            names.push_back(application.bundleIdentifier.value_or("pid " + std::to_string(pid)));
        }
    }
    return names;
}

DisplayPorts DesktopPlatform::displayPorts(const DisplayPorts::Context& context) {
#ifdef TERVALA_HAVE_WAYLAND
    if (qt::DesktopApplication::onWayland()) {
        return DisplayPorts::wayland(context);
    }
#endif
    return DisplayPorts::x11(context);
}

DesktopPlatform::DesktopPlatform(Places places)
    : defaults_(places.defaultsFile),
      permission_([this] { return applicationsOffTheBus(); }),
      accessibility_([this]() -> std::optional<Point> {
          return display_.activeWindowOrigin ? display_.activeWindowOrigin() : std::nullopt;
      }),
      display_(
          displayPorts({.loop = loop_,
                        .accessibility = accessibility_,
                        .desktopWorkspace = desktopWorkspace_,
                        .programPath = places.launchCommand.empty() ? std::string("tervala")
                                                                    : places.launchCommand.front(),
                        .defaults = defaults_})),
      loginItems_(places.autostartFolder, std::move(places.appName),
                  std::move(places.launchCommand)),
      translation_(packs::PackCatalogue::standard(),
                   packs::PackLocations::fromEnvironment(
                       defaults_.string(TranslationService::modelFolderKey).value_or("")),
                   {}),
      files_(posix::PosixFileSystem::forCurrentUser()) {}

}  // namespace tervala::tools
