#include "platform/sim/SimTranslationService.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "Tervala/support/Sleep.h"
#include "Tervala/support/UnicodeText.h"

namespace tervala::sim {

namespace {

// Hangul spelled out in Latin letters; any Hangul the transliteration leaves is dropped.
std::string romanized(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> latin(
        icu::Transliterator::createInstance("Hangul-Latin", UTRANS_FORWARD, status));
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    if (U_SUCCESS(status)) {
        latin->transliterate(unicode);
    }
    std::string spelled;
    for (int32_t at = 0; at < unicode.length(); at = unicode.moveIndex32(at, 1)) {
        icu::UnicodeString one(unicode.char32At(at));
        std::string piece;
        one.toUTF8String(piece);
        if (!UnicodeText::containsHangul(std::string_view(piece))) {
            spelled += piece;
        }
    }
    return spelled;
}

}  // namespace

class SimTranslationService::Session final : public TranslationSession {
public:
    explicit Session(SimTranslationService& service) : service_(service) {}
    Task<std::string> translate(std::string line) override {
        return service_.translateLine(std::move(line));
    }

private:
    SimTranslationService& service_;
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
    return std::make_shared<Session>(*this);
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
    if (downloadRefused) {
        throw TranslationError(TranslationError::Kind::other, "The download was cancelled");
    }
    packStatus = LanguageStatus::installed;
}

std::string SimTranslationService::english(const std::string& line) const {
    auto found = phrases.find(line);
    return found != phrases.end() ? found->second : romanized(line);
}

Task<std::string> SimTranslationService::translateLine(std::string line) {
    co_await sleepFor(latency);
    EventLoop& loop = co_await currentLoop();
    requests.push_back({line, loop.now()});
    const int number = static_cast<int>(requests.size());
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
