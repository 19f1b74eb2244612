#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mt/Precision.h"
#include "platform/TranslationService.h"
#include "platform/packs/PackCatalogue.h"
#include "platform/packs/PackLocations.h"
#include "platform/packs/download/PackDownloader.h"

namespace tervala::packs {

// The on-device translation service of Linux: the engine over the pack found for a pair (the
// folder the user chose, the program's own download, a system pack, the hub cache). A model is
// loaded once per pack and shared by the sessions of its pair; loading and every line run on
// worker threads and come back to the main loop. Only prepareTranslation touches the network.
class EngineTranslationService final : public TranslationService {
public:
    struct Options {
        mt::Precision precision = mt::Precision::i8;
        // Where the hub is and how long it may stall; onProgress and stop are the service's.
        PackDownloader::Options download;
    };

    EngineTranslationService(PackCatalogue catalogue, PackLocations locations, Options options);
    // Stops a download still running; lines in flight finish on their own threads.
    ~EngineTranslationService() override;
    EngineTranslationService(const EngineTranslationService&) = delete;
    EngineTranslationService& operator=(const EngineTranslationService&) = delete;

    // The low-latency strategy searches greedily; high fidelity (and no strategy) with beam 4.
    bool offersStrategy() const override { return true; }
    std::shared_ptr<TranslationSession> makeSession(
        const std::string& source, const std::string& target,
        std::optional<TranslationStrategy> strategy) override;
    Task<LanguageStatus> status(std::string source, std::string target) override;
    Task<void> prepareTranslation(std::string source, std::string target) override;

    // How far the running download is; absent when none runs or its size is not known yet.
    std::optional<LanguagePackProgress> downloadProgress() const override;

    bool offersModelFolder() const override { return true; }
    // The folder's model is loaded and warmed up before it is taken; sessions that hold the one
    // before keep it, and their lines in flight finish with it.
    Task<void> useModelFolder(std::string source, std::string target,
                              std::optional<std::string> folder) override;

    static constexpr int highFidelityBeam = 4;

private:
    class Session;
    struct Shared;

    std::shared_ptr<Shared> shared_;
};

}  // namespace tervala::packs
