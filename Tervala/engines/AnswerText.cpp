/*
 * Checks, trims, lowercases and splits text through functions that share no state. The validity
 * check and the Unicode trimming walk the UTF-8 bytes with ICU macros, while decoding and
 * lowercasing go through UTF-16 and back. Offsets given to ICU are 32-bit, so input has to stay
 * below 2 GiB.
 */
#include "Tervala/engines/AnswerText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "support/Utf16.h"

namespace tervala {

namespace {

bool isWhitespaceOrLineBreak(UChar32 c) {
    return u_isUWhiteSpace(c) || (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

}  // namespace

std::string AnswerText::decoded(std::string_view bytes) {
    return utf8(utf16(bytes));
}

bool AnswerText::isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    // U8_NEXT advances the offset itself and gives a negative value for an ill-formed sequence;
    // empty input counts as valid.
    for (std::int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(data, at, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string AnswerText::trimmed(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(data, next, length, c);
        if (!isWhitespaceOrLineBreak(c)) {
            break;
        }
        start = next;
    }
    std::int32_t end = length;
    // Stopping at start makes text of nothing but whitespace come out empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(data, 0, previous, c);
        if (!isWhitespaceOrLineBreak(c)) {
            break;
        }
        end = previous;
    }
    return std::string(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::string AnswerText::trimmedSpacesAndTabs(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(start, text.find_last_not_of(" \t") - start + 1));
}

std::string AnswerText::lowercased(std::string_view text) {
    std::string lower;
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

std::vector<std::string> AnswerText::nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With "a", two line feeds and "b", the feeds are found at 1 and 2, the empty piece at 2 is
    // skipped, and the end at 4 closes "b"; start then becomes 5 and ends the loop.
    while (start <= text.size()) {
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            feed = text.size();
        }
        if (feed > start) {
            lines.emplace_back(text.substr(start, feed - start));
        }
        start = feed + 1;
    }
    return lines;
}

}  // namespace tervala
