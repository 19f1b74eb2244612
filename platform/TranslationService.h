#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/Task.h"

namespace tervala {

// How a session weighs speed against quality.
enum class TranslationStrategy { lowLatency, highFidelity };

// What the system knows about a language pair.
enum class LanguageStatus { installed, supported, unsupported };

// How far a language pack's download is, in bytes of the whole pack.
struct LanguagePackProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;

    bool operator==(const LanguagePackProgress&) const = default;
};

// One session of the on-device translation service for a source and a target language. It
// translates with installed language packs only and never asks the user anything.
class TranslationSession {
public:
    virtual ~TranslationSession() = default;

    // The English of one line; throws TranslationError (platform/TranslationError.h).
    virtual Task<std::string> translate(std::string line) = 0;
};

// The operating system's on-device translation service. Languages are named by identifiers
// such as "ko" and "en".
class TranslationService {
public:
    virtual ~TranslationService() = default;

    // Whether sessions can be made with a preferred strategy (on macOS from 26.4.0 on).
    virtual bool offersStrategy() const = 0;
    // A session with a strategy where offered; absent strategy makes the plain form.
    virtual std::shared_ptr<TranslationSession> makeSession(
        const std::string& source, const std::string& target,
        std::optional<TranslationStrategy> strategy) = 0;

    virtual Task<LanguageStatus> status(std::string source, std::string target) = 0;
    // Downloads the language pack for the pair (the system may ask the user first); throws
    // TranslationError when it cannot.
    virtual Task<void> prepareTranslation(std::string source, std::string target) = 0;
    // How far the download that prepareTranslation runs is, where the service can tell (the
    // system's own download shows its progress elsewhere).
    virtual std::optional<LanguagePackProgress> downloadProgress() const { return std::nullopt; }

    // The user-defaults key of the model folder the user chose, where the service takes one.
    static constexpr const char* modelFolderKey = "modelFolder";
    // Whether the user may point the service at a model folder of their own.
    virtual bool offersModelFolder() const = 0;
    // Checks that folder holds a model for the pair, then makes every session made from now on
    // translate with it; absent goes back to the service's own places. Throws TranslationError
    // saying why a folder cannot serve, and the model used before stays.
    virtual Task<void> useModelFolder(std::string source, std::string target,
                                      std::optional<std::string> folder) = 0;
};

}  // namespace tervala
