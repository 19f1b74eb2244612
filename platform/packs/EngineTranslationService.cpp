#include "platform/packs/EngineTranslationService.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "mt/Engine.h"
#include "mt/SearchOptions.h"
#include "platform/TranslationError.h"
#include "platform/packs/PackState.h"
#include "platform/packs/download/PackDownloadError.h"
#include "support/Detached.h"
#include "support/Logger.h"
#include "support/UnicodeText.h"

namespace tervala::packs {

namespace {

using Kind = TranslationError::Kind;

// The engine's reasons in the port's kinds; a damaged or unusable pack names its file.
TranslationError translationError(const mt::Error& error, const std::string& folder) {
    const std::string file = error.file.empty() ? folder : folder + "/" + error.file;
    const std::string text = file + ": " + error.reason;
    switch (error.kind) {
        case mt::Error::Kind::notInstalled:
            return TranslationError(Kind::notInstalled, text);
        case mt::Error::Kind::unsupportedPair:
            return TranslationError(Kind::unsupportedLanguagePairing, text);
        case mt::Error::Kind::damagedFile:
        case mt::Error::Kind::unsupportedFile:
            break;
    }
    return TranslationError(Kind::other, text);
}

}  // namespace

struct EngineTranslationService::Shared {
    Shared(PackCatalogue catalogue, PackLocations locations, Options options)
        : catalogue(std::move(catalogue)),
          locations(std::move(locations)),
          options(std::move(options)) {}

    // Worker thread: the pair's engine, loaded and warmed up on first use of its pack.
    std::shared_ptr<const mt::Engine> engineFor(const std::string& source,
                                                const std::string& target) {
        // One load at a time, so that two sessions of a pack share one copy of its weights and
        // a change of folder never crosses a load.
        const std::lock_guard loadingLock(loading);
        const PackState state = PackState::of(catalogue, currentLocations(), source, target);
        if (state.status == LanguageStatus::unsupported) {
            throw TranslationError(Kind::unsupportedLanguagePairing);
        }
        if (!state.place) {
            throw TranslationError(Kind::notInstalled);
        }
        const std::string& folder = state.place->folder;
        if (auto loaded = engines.find(folder); loaded != engines.end()) {
            return loaded->second;
        }
        auto ready = load(folder, source, target);
        engines.emplace(folder, ready);
        return ready;
    }

    // Worker thread: the folder's model loaded for the pair and warmed up.
    std::shared_ptr<const mt::Engine> load(const std::string& folder, const std::string& source,
                                           const std::string& target) const {
        mt::Expected<mt::Engine> engine = mt::Engine::load(
            folder,
            {.precision = options.precision,
             .sourceLanguage = source,
             .targetLanguage = target,
             .log = [](const std::string& line) { appLog().log("engine: %{public}s", line); }});
        if (!engine) {
            throw translationError(engine.error(), folder);
        }
        auto ready = std::make_shared<const mt::Engine>(std::move(engine.value()));
        ready->warmUp();
        return ready;
    }

    // Worker thread: the user's folder checked by loading its model, then taken in place of the
    // one before; the engines of other folders go once the lines holding them end.
    void useFolder(const std::optional<std::string>& folder, const std::string& source,
                   const std::string& target) {
        const std::lock_guard loadingLock(loading);
        std::shared_ptr<const mt::Engine> engine;
        if (folder) {
            checkHoldsModel(*folder);
            engine = load(*folder, source, target);
        }
        {
            const std::lock_guard lock(locationsMutex);
            locations = locations.withChosenFolder(folder.value_or(""));
        }
        engines.clear();
        if (engine) {
            engines.emplace(*folder, engine);
        }
    }

    static void checkHoldsModel(const std::string& folder) {
        if (folder.empty() || folder.front() != '/') {
            throw TranslationError(Kind::notInstalled, folder + ": not a full path");
        }
        const std::vector<std::string> missing = PackLocations::missingFiles(folder);
        if (missing.empty()) {
            return;
        }
        std::string names;
        for (const std::string& name : missing) {
            names += (names.empty() ? "" : ", ") + name;
        }
        throw TranslationError(Kind::notInstalled,
                               folder + ": no model here (missing " + names + ")");
    }

    PackLocations currentLocations() const {
        const std::lock_guard lock(locationsMutex);
        return locations;
    }

    // Worker thread: downloads and installs the entry's pack, its progress kept for the UI.
    void download(const PackEntry& entry) {
        PackDownloader::Options downloadOptions = options.download;
        downloadOptions.stop = stop.get_token();
        downloadOptions.onProgress = [this](const PackProgress& now) { setProgress(now); };
        setProgress(PackProgress{});
        try {
            PackDownloader(entry, currentLocations(), downloadOptions).download();
        } catch (const PackDownloadError& error) {
            setProgress(std::nullopt);
            throw TranslationError(
                Kind::other,
                std::string("The language pack could not be downloaded: ") + error.what());
        }
        setProgress(std::nullopt);
    }

    void setProgress(std::optional<PackProgress> now) {
        const std::lock_guard lock(progressMutex);
        progress = std::move(now);
    }

    const PackCatalogue catalogue;
    mutable std::mutex locationsMutex;
    PackLocations locations;
    const Options options;
    std::stop_source stop;

    std::mutex loading;
    std::map<std::string, std::shared_ptr<const mt::Engine>> engines;  // by pack folder

    mutable std::mutex progressMutex;
    std::optional<PackProgress> progress;
};

class EngineTranslationService::Session final : public TranslationSession {
public:
    Session(std::shared_ptr<Shared> shared, std::string source, std::string target, int beam)
        : lines_(std::make_shared<Lines>(std::move(shared), std::move(source), std::move(target),
                                         mt::SearchOptions{.beamSize = beam})) {}

    Task<std::string> translate(std::string line) override {
        if (UnicodeText::splitWhitespace(line).core.empty()) {
            throw TranslationError(Kind::nothingToTranslate);
        }
        // Named rather than a temporary of the co_await: GCC 12 frees a temporary lambda's
        // captures of coroutine parameters twice.
        auto work = [lines = lines_, line = std::move(line)] { return lines->translate(line); };
        co_return co_await detached(std::move(work));
    }

private:
    // What the session's worker threads share; it outlives the session while a line runs.
    struct Lines {
        Lines(std::shared_ptr<Shared> shared, std::string source, std::string target,
              mt::SearchOptions search)
            : shared(std::move(shared)),
              source(std::move(source)),
              target(std::move(target)),
              search(search) {}

        std::shared_ptr<Shared> shared;
        std::string source;
        std::string target;
        mt::SearchOptions search;
        std::mutex mutex;
        std::shared_ptr<const mt::Engine> engine;

        // Worker thread: the session's lines one after another, over the engine it took first.
        std::string translate(const std::string& line) {
            const std::lock_guard lock(mutex);
            if (!engine) {
                engine = shared->engineFor(source, target);
            }
            return engine->translate(std::span(&line, 1), search).front();
        }
    };

    std::shared_ptr<Lines> lines_;
};

EngineTranslationService::EngineTranslationService(PackCatalogue catalogue, PackLocations locations,
                                                   Options options)
    : shared_(std::make_shared<Shared>(std::move(catalogue), std::move(locations),
                                       std::move(options))) {}

EngineTranslationService::~EngineTranslationService() {
    shared_->stop.request_stop();
}

std::shared_ptr<TranslationSession> EngineTranslationService::makeSession(
    const std::string& source, const std::string& target,
    std::optional<TranslationStrategy> strategy) {
    const int beam = strategy == TranslationStrategy::lowLatency ? 1 : highFidelityBeam;
    return std::make_shared<Session>(shared_, source, target, beam);
}

Task<LanguageStatus> EngineTranslationService::status(std::string source, std::string target) {
    co_return PackState::of(shared_->catalogue, shared_->currentLocations(), source, target).status;
}

Task<void> EngineTranslationService::useModelFolder(std::string source, std::string target,
                                                    std::optional<std::string> folder) {
    auto work = [shared = shared_, source = std::move(source), target = std::move(target),
                 folder = std::move(folder)] { shared->useFolder(folder, source, target); };
    co_await detached(std::move(work));
}

Task<void> EngineTranslationService::prepareTranslation(std::string source, std::string target) {
    const PackState state =
        PackState::of(shared_->catalogue, shared_->currentLocations(), source, target);
    if (state.status == LanguageStatus::unsupported) {
        throw TranslationError(Kind::unsupportedLanguagePairing);
    }
    if (state.status == LanguageStatus::supported) {
        auto work = [shared = shared_, entry = *state.entry] { shared->download(entry); };
        co_await detached(std::move(work));
    }
}

std::optional<LanguagePackProgress> EngineTranslationService::downloadProgress() const {
    const std::lock_guard lock(shared_->progressMutex);
    if (!shared_->progress || shared_->progress->total == 0) {
        return std::nullopt;
    }
    // Files the hub gave no size for count in done but not in total.
    const PackProgress& now = *shared_->progress;
    return LanguagePackProgress{std::min(now.done, now.total), now.total};
}

}  // namespace tervala::packs
