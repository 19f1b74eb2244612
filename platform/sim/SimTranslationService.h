#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/TranslationError.h"
#include "platform/TranslationService.h"
#include "support/EventLoop.h"

namespace tervala::sim {

// A stand-in for the operating system's on-device translation: it translates by a phrase
// table, and gives text it does not know a readable Latin spelling instead. Not a translator.
class SimTranslationService final : public TranslationService {
public:
    struct Request {
        std::string line;
        Duration time{0};
        // The model folder in use when the session was made.
        std::optional<std::string> modelFolder;
    };

    SimTranslationService();

    bool offersStrategy() const override { return strategyOffered; }
    std::shared_ptr<TranslationSession> makeSession(
        const std::string& source, const std::string& target,
        std::optional<TranslationStrategy> strategy) override;
    Task<LanguageStatus> status(std::string source, std::string target) override;
    Task<void> prepareTranslation(std::string source, std::string target) override;
    std::optional<LanguagePackProgress> downloadProgress() const override { return progress; }
    bool offersModelFolder() const override { return modelFoldersOffered; }
    Task<void> useModelFolder(std::string source, std::string target,
                              std::optional<std::string> folder) override;

    // The English for a line, as a session gives it.
    std::string english(const std::string& line) const;

    LanguageStatus packStatus = LanguageStatus::installed;
    bool strategyOffered = true;
    Duration latency{0};                           // per line
    Duration downloadTime{0};                      // of the prepare step
    bool downloadRefused = false;                  // the user says no to the download
    std::optional<LanguagePackProgress> progress;  // what the download says of itself
    std::map<std::string, std::string> phrases;

    bool modelFoldersOffered = false;
    std::set<std::string> modelFolders;      // the folders that hold a model
    Duration folderCheckTime{0};             // of loading a chosen folder's model
    std::optional<std::string> modelFolder;  // the user's folder in use; absent: the pack

    // Injected failures: every request, or only the request with this 1-based number.
    std::optional<TranslationError::Kind> failEvery;
    std::optional<std::pair<int, TranslationError::Kind>> failRequest;

    std::vector<Request> requests;
    std::vector<std::optional<TranslationStrategy>> sessions;  // the strategy of each session made

private:
    class Session;
    Task<std::string> translateLine(std::string line, std::optional<std::string> folder);
};

}  // namespace tervala::sim
