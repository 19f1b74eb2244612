/*
 * Answers lines from a phrase table and spells unknown ones in Latin letters with ICU. A session
 * keeps the model folder that was in use when it was made and hands each line to translateLine,
 * which waits, logs the request and then fails or answers as the service's public fields say.
 * Those fields are read after the wait, so a change made meanwhile affects requests already under
 * way.
 */
#include "platform/sim/SimTranslationService.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "support/Sleep.h"
#include "support/UnicodeText.h"

namespace tervala::sim {

namespace {

void appendWithoutHangul(const icu::UnicodeString& text, std::string& out) {
    // Steps by code point, so both halves of a surrogate pair are tested and copied together.
    for (int32_t at = 0; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 c = text.char32At(at);
        std::string piece;
        icu::UnicodeString(c).toUTF8String(piece);
        if (!UnicodeText::containsHangul(std::string_view(piece))) {
            out += piece;
        }
    }
}

// Hangul spelled out in Latin letters; any Hangul the transliteration leaves is dropped. Words
// are spelled one at a time: the transliterator edits its text in place, so one pass over a
// whole long line would move the rest of the line at every syllable.
std::string romanized(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> latin(
        icu::Transliterator::createInstance("Hangul-Latin", UTRANS_FORWARD, status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    std::string spelled;
    for (int32_t word = 0; word < unicode.length();) {
        int32_t end = word;
        while (end < unicode.length() && unicode.charAt(end) != u' ') {
            ++end;
        }
        // At a space the inner loop stops at once with end equal to word; without this step the
        // outer loop would never move on.
        end = std::max(end, word + 1);  // a space is a word of its own
        icu::UnicodeString piece(unicode, word, end - word);
        // If ICU could not make the transliterator, latin is null. The words then go on unspelled
        // and lose their Hangul, while other characters stay.
        if (U_SUCCESS(status)) {
            latin->transliterate(piece);
        }
        appendWithoutHangul(piece, spelled);
        word = end;
    }
    return spelled;
}

}  // namespace

// Refers to the service without owning it, so the service must outlive its sessions.
class SimTranslationService::Session final : public TranslationSession {
public:
    Session(SimTranslationService& service, std::optional<std::string> folder)
        : service_(service), folder_(std::move(folder)) {}
    Task<std::string> translate(std::string line) override {
        // Passes a copy of the folder, so the session can translate further lines with the same
        // one.
        return service_.translateLine(std::move(line), folder_);
    }

private:
    SimTranslationService& service_;
    std::optional<std::string> folder_;
};

SimTranslationService::SimTranslationService()
    : phrases{{"안녕하세요", "Hello"},
              {"감사합니다", "Thank you"},
              {"네", "Yes"},
              {"아니요", "No"},
              {"연결되었습니다", "Connected"},
              {"회의는 내일 오후 3시입니다", "The meeting is at 3 p.m. tomorrow"}} {}

std::shared_ptr<TranslationSession> SimTranslationService::makeSession(
    const std::string&, const std::string&, std::optional<TranslationStrategy> strategy) {
    sessions.push_back(strategy);
    return std::make_shared<Session>(*this, modelFolder);
}

Task<LanguageStatus> SimTranslationService::status(std::string, std::string) {
    co_return packStatus;
}

Task<void> SimTranslationService::prepareTranslation(std::string, std::string) {
    if (packStatus == LanguageStatus::unsupported) {
        throw TranslationError(TranslationError::Kind::unsupportedLanguagePairing);
    }
    if (packStatus == LanguageStatus::installed) {
        co_return;
    }
    co_await sleepFor(downloadTime);
    // A refusal shows only after the download time has passed, and leaves packStatus as it was, so
    // a later attempt waits again.
    if (downloadRefused) {
        throw TranslationError(TranslationError::Kind::other, "The download was cancelled");
    }
    packStatus = LanguageStatus::installed;
}

std::string SimTranslationService::english(const std::string& line) const {
    // Only an exact match of the whole line counts; a known phrase with a space after it is
    // romanized.
    auto found = phrases.find(line);
    return found != phrases.end() ? found->second : romanized(line);
}

Task<void> SimTranslationService::useModelFolder(std::string, std::string,
                                                 std::optional<std::string> folder) {
    co_await sleepFor(folderCheckTime);
    // No folder means going back to the language pack and needs no check. An unknown folder throws
    // before the assignment, so the one in use stays.
    if (folder && !modelFolders.contains(*folder)) {
        throw TranslationError(TranslationError::Kind::notInstalled,
                               *folder + ": no model here (missing config.json)");
    }
    modelFolder = std::move(folder);
}

Task<std::string> SimTranslationService::translateLine(std::string line,
                                                       std::optional<std::string> folder) {
    co_await sleepFor(latency);
    EventLoop& loop = co_await currentLoop();
    // Logged before the checks below, so failed requests are counted too and the number is this
    // request's 1-based place.
    requests.push_back({line, loop.now(), std::move(folder)});
    const int number = static_cast<int>(requests.size());
    // The pack's state comes before injected failures, and failEvery before failRequest. With the
    // pack installed, failEvery unset and failRequest set for number 2, the first request is
    // answered, the second throws and the third is answered.
    if (packStatus == LanguageStatus::unsupported) {
        throw TranslationError(TranslationError::Kind::unsupportedLanguagePairing);
    }
    if (packStatus == LanguageStatus::supported) {
        throw TranslationError(TranslationError::Kind::notInstalled);
    }
    if (failEvery) {
        throw TranslationError(*failEvery);
    }
    if (failRequest && failRequest->first == number) {
        throw TranslationError(failRequest->second);
    }
    co_return english(line);
}

}  // namespace tervala::sim
