#include "tools/ModelFolder.h"

#include <filesystem>

#include "platform/TranslationService.h"
#include "platform/posix/FileDefaults.h"

namespace tervala::tools {

std::string chosenModelFolder(const std::string& modelDir) {
    if (!modelDir.empty()) {
        return std::filesystem::absolute(modelDir).lexically_normal().string();
    }
    return posix::FileDefaults(posix::FileDefaults::standardLocation())
        .string(TranslationService::modelFolderKey)
        .value_or("");
}

}  // namespace tervala::tools
