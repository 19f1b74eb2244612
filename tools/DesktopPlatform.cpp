#include "tools/DesktopPlatform.h"

#include "platform/standin/StandInNotice.h"

namespace tervala::tools {

DesktopPlatform::DesktopPlatform(Places places)
    : defaults_(places.defaultsFile),
      loginItems_(places.autostartFolder, std::move(places.appName),
                  std::move(places.launchCommand)),
      files_(PosixFileSystem::forCurrentUser()) {
    standin::announceStandIn("the front application", "none is reported");
}

}  // namespace tervala::tools
