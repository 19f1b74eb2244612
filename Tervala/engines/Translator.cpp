/*
 * Translates text line by line, sending the lines that contain Hangul to a session and copying the
 * rest. The session is made on first need, kept in session_ for later calls, and dropped when a
 * line fails or a renewal is asked for. A running translation holds its own reference, so dropping
 * the member does not end the session under it. Warming up takes the same path with a fixed
 * phrase, after checking that the language pack is installed.
 */
#include "Tervala/engines/Translator.h"

#include <string>

#include "Tervala/engines/TextTooLong.h"
#include "support/Spawn.h"
#include "support/UnicodeText.h"

namespace tervala {

namespace {

constexpr const char* strategyKey = "strategy";
constexpr const char* warmUpText = "안녕하세요";

// Keeps empty pieces, so joining the result with line feeds restores the input: "a" and a line
// feed give "a" and "", and empty text gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1) {
        lines.push_back(text.substr(start, feed - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Code points: every byte but UTF-8's continuation bytes starts one.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return count;
}

}  // namespace

Translator::Translator(TranslationService& service, Defaults& defaults, EventLoop& loop)
    : service_(service), defaults_(defaults), loop_(loop) {}

Task<std::string> Translator::translate(std::string text) {
    // Spaces and line feeds count too; a text of exactly maxCharacters still passes.
    if (characterCount(text) > maxCharacters) {
        throw TextTooLong("선택한 글이 너무 깁니다. 빠른 번역은 한 번에 " +
                          std::to_string(maxCharacters) + "자까지 합니다");
    }
    // One session for the whole text, so that a model changed meanwhile waits for the next one.
    std::shared_ptr<TranslationSession> session;
    std::string result;
    bool first = true;
    for (std::string& line : splitLines(text)) {
        if (!first) {
            result += '\n';
        }
        first = false;
        if (!UnicodeText::containsHangul(std::string_view(line))) {
            result += line;
            continue;
        }
        // Only the core goes to the session; the whitespace around it is put back unchanged, which
        // keeps indentation.
        UnicodeText::Split split = UnicodeText::splitWhitespace(line);
        result += split.leading;
        // Made at the first line with Hangul, so a text without any never creates a session.
        if (!session) {
            session = currentSession();
        }
        result += co_await translateLine(session, std::move(split.core));
        result += split.trailing;
    }
    co_return result;
}

std::shared_ptr<TranslationSession> Translator::currentSession() {
    if (!session_) {
        session_ = makeSession();
    }
    return session_;
}

// The caller holds the session, so that another call dropping it cannot pull it away.
Task<std::string> Translator::translateLine(std::shared_ptr<TranslationSession> session,
                                            std::string line) {
    try {
        co_return co_await session->translate(std::move(line));
    } catch (...) {
        // While the line was awaited, a renewal may have put a newer session in the member; only
        // the one that failed is dropped.
        if (session_ == session) {
            session_.reset();
        }
        throw;
    }
}

std::shared_ptr<TranslationSession> Translator::makeSession() {
    std::optional<TranslationStrategy> preferred;
    // The preference stays empty when the service offers no choice of strategy.
    if (service_.offersStrategy()) {
        preferred = strategy();
    }
    return service_.makeSession(source, target, preferred);
}

TranslationStrategy Translator::strategy() const {
    // Any stored value other than "lowLatency" selects high fidelity.
    return defaults_.string(strategyKey) == "lowLatency" ? TranslationStrategy::lowLatency
                                                         : TranslationStrategy::highFidelity;
}

Task<Translator::PackState> Translator::packState() {
    const LanguageStatus status = co_await service_.status(source, target);
    switch (status) {
        case LanguageStatus::installed:
            co_return PackState::installed;
        case LanguageStatus::supported:
            co_return PackState::needsDownload;
        case LanguageStatus::unsupported:
            break;
    }
    co_return PackState::unsupported;
}

void Translator::warmUp() {
    spawn(loop_, warmUpOnce());
}

void Translator::renewSession() {
    // Has to come before the warm-up, which would otherwise pick up the old session through
    // currentSession().
    session_.reset();
    warmUp();
}

Task<void> Translator::warmUpOnce() {
    const PackState state = co_await packState();
    if (state != PackState::installed) {
        co_return;
    }
    try {
        // The translation is discarded; what remains is the session in session_, which the next
        // call to translate() reuses.
        co_await translateLine(currentSession(), warmUpText);
    } catch (...) {
        // A failed warm-up has already dropped the session; the first press makes a new one.
    }
}

}  // namespace tervala
