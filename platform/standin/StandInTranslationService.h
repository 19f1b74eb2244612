#pragma once

#include "platform/TranslationError.h"
#include "platform/TranslationService.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// No on-device translation yet: the language pair is reported unsupported, so the settings
// say so and quick presses are refused with the core's message.
class StandInTranslationService final : public TranslationService {
public:
    StandInTranslationService() {
        announceStandIn("on-device translation", "Korean to English is reported unsupported");
    }

    bool offersStrategy() const override { return false; }
    std::shared_ptr<TranslationSession> makeSession(
        const std::string& /*source*/, const std::string& /*target*/,
        std::optional<TranslationStrategy> /*strategy*/) override {
        return std::make_shared<Session>();
    }
    Task<LanguageStatus> status(std::string /*source*/, std::string /*target*/) override {
        co_return LanguageStatus::unsupported;
    }
    Task<void> prepareTranslation(std::string /*source*/, std::string /*target*/) override {
        throw TranslationError(TranslationError::Kind::unsupportedLanguagePairing);
        co_return;
    }

private:
    class Session final : public TranslationSession {
    public:
        Task<std::string> translate(std::string /*line*/) override {
            throw TranslationError(TranslationError::Kind::unsupportedLanguagePairing);
            co_return std::string();
        }
    };
};

}  // namespace tervala::standin
