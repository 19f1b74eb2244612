#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/TranslationService.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"
#include "support/Task.h"

namespace tervala {

// Quick translation on the device: Korean to English, line by line, through one reused session
// of the platform's translation service.
class Translator {
public:
    enum class PackState { installed, needsDownload, unsupported };

    static constexpr const char* source = "ko";
    static constexpr const char* target = "en";

    Translator(TranslationService& service, Defaults& defaults, EventLoop& loop);

    // A press translates at most this many characters: on the device a line takes a tenth of a
    // second or more, so a longer selection would keep the field waiting for minutes.
    static constexpr std::size_t maxCharacters = 5000;

    // The English text, with as many lines as the input; lines without Hangul come back as they
    // are. Throws the service's TranslationError unchanged, and TextTooLong, before anything is
    // translated, for a text of more than maxCharacters.
    Task<std::string> translate(std::string text);

    // The state of the Korean-to-English pack; cannot fail.
    Task<PackState> packState();

    // Makes the session and translates once ahead of the first press, when the pack is there.
    void warmUp();

    // After the service changed its model: the next text gets a new session, warmed up now;
    // a text in flight finishes with the session it started with.
    void renewSession();

    // Whether a session is held now (for the settings model and tests).
    bool hasSession() const { return session_ != nullptr; }

private:
    std::shared_ptr<TranslationSession> currentSession();
    Task<std::string> translateLine(std::shared_ptr<TranslationSession> session, std::string line);
    Task<void> warmUpOnce();
    std::shared_ptr<TranslationSession> makeSession();
    TranslationStrategy strategy() const;

    TranslationService& service_;
    Defaults& defaults_;
    EventLoop& loop_;
    std::shared_ptr<TranslationSession> session_;
};

}  // namespace tervala
