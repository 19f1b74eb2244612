#include <exception>

#include "Tervala/settings/SettingsModel.h"
#include "support/Logger.h"
#include "support/Spawn.h"

namespace tervala {

void SettingsModel::chooseModelFolder() {
    if (folderDialogOpen_ || checkingModelFolder_) {
        return;
    }
    spawn(ports_.loop, pickModelFolder());
}

void SettingsModel::useDefaultModelFolder() {
    if (!checkingModelFolder_) {
        spawn(ports_.loop, switchModelFolder(std::nullopt));
    }
}

Task<void> SettingsModel::pickModelFolder() {
    folderDialogOpen_ = true;
    std::optional<std::string> folder = co_await ports_.folderChooser.chooseFolder(
        "번역 모델 폴더 고르기", modelFolder_.value_or(""));
    folderDialogOpen_ = false;
    if (folder) {
        co_await switchModelFolder(std::move(folder));
    }
}

// The folder is stored only once the service took it, so the next launch starts with what works.
Task<void> SettingsModel::switchModelFolder(std::optional<std::string> folder) {
    set(checkingModelFolder_, true);
    set(modelFolderMessage_, std::optional<std::string>());
    try {
        co_await ports_.translationService.useModelFolder(Translator::source, Translator::target,
                                                          folder);
    } catch (const std::exception& error) {
        appLog().error("model folder not taken: %{public}s", error.what());
        const bool previousServes = pack_ == Translator::PackState::installed;
        set(modelFolderMessage_, std::optional<std::string>(
                                     std::string("이 폴더의 번역 모델은 쓸 수 없습니다") +
                                     (previousServes ? ". 전에 쓰던 모델로 계속 번역합니다" : "") +
                                     ".\n" + error.what()));
        set(checkingModelFolder_, false);
        co_return;
    }
    if (folder) {
        ports_.defaults.set(TranslationService::modelFolderKey, *folder);
    } else {
        ports_.defaults.remove(TranslationService::modelFolderKey);
    }
    set(modelFolder_, std::move(folder));
    set(checkingModelFolder_, false);
    ports_.translator.renewSession();
    co_await refresh();
}

}  // namespace tervala
