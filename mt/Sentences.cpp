#include "mt/Sentences.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace mt {

namespace {

std::string trimmed(std::string_view utf8) {
    const auto begin = utf8.find_first_not_of(" \t\r\n\f\v");
    const auto end = utf8.find_last_not_of(" \t\r\n\f\v");
    return begin == std::string::npos ? std::string()
                                      : std::string(utf8.substr(begin, end - begin + 1));
}

std::string trimmed(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return trimmed(std::string_view(utf8));
}

// The length of the clause mark at the start of text, or 0.
std::size_t clauseMarkAt(std::string_view text) {
    for (const std::string_view mark : {",", ";", ":", "，", "；", "：", "、"}) {
        if (text.starts_with(mark)) {
            return mark.size();
        }
    }
    return 0;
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

std::vector<std::string> splitClauses(std::string_view sentence) {
    std::vector<std::string> clauses;
    const auto keep = [&](std::string_view clause) {
        if (std::string text = trimmed(clause); !text.empty()) {
            clauses.push_back(std::move(text));
        }
    };
    std::size_t start = 0;
    for (std::size_t at = 0; at < sentence.size(); ++at) {
        if (const std::size_t mark = clauseMarkAt(sentence.substr(at)); mark > 0) {
            keep(sentence.substr(start, at + mark - start));
            start = at + mark;
            at = start - 1;
        }
    }
    keep(sentence.substr(start));
    return clauses;
}

}  // namespace mt
