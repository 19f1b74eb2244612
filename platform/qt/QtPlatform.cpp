#include "platform/qt/QtPlatform.h"

namespace tervala::qt {

QtPlatform::QtPlatform(Places places)
    : defaults_(places.defaultsFile),
      loginItems_(places.autostartFolder, std::move(places.appName),
                  std::move(places.launchCommand)),
      files_(PosixFileSystem::forCurrentUser()) {}

}  // namespace tervala::qt
