#include "platform/sim/SimFolderChooser.h"

#include <utility>

#include "support/AwaitCallback.h"

namespace tervala::sim {

Task<std::optional<std::string>> SimFolderChooser::chooseFolder(std::string title,
                                                                std::string start) {
    openings.push_back({std::move(title), std::move(start)});
    co_return co_await awaitCallback<std::optional<std::string>>(
        [this](std::function<void(std::optional<std::string>)> answer) {
            answer_ = std::move(answer);
        });
}

void SimFolderChooser::choose(std::string folder) {
    close(std::move(folder));
}

void SimFolderChooser::cancel() {
    close(std::nullopt);
}

void SimFolderChooser::close(std::optional<std::string> folder) {
    if (auto answer = std::exchange(answer_, nullptr)) {
        answer(std::move(folder));
    }
}

}  // namespace tervala::sim
