#include "mt/Sentences.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace mt {

namespace {

std::string trimmed(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    const auto begin = utf8.find_first_not_of(" \t\r\n\f\v");
    const auto end = utf8.find_last_not_of(" \t\r\n\f\v");
    return begin == std::string::npos ? std::string() : utf8.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<std::string> splitSentences(std::string_view text) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getKorean(), status));
    std::vector<std::string> sentences;
    if (U_FAILURE(status)) {
        if (std::string whole = trimmed(input); !whole.empty()) {
            sentences.push_back(std::move(whole));
        }
        return sentences;
    }
    breaks->setText(input);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        std::string sentence = trimmed(icu::UnicodeString(input, start, end - start));
        if (!sentence.empty()) {
            sentences.push_back(std::move(sentence));
        }
    }
    return sentences;
}

}  // namespace mt
