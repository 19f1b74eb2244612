#include "Tervala/run/TextRules.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tervala {

namespace {

bool isHangul(UChar32 c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c & ~0xFF) == 0x1100 || (c >= 0x3130 && c <= 0x318F);
}

// Boundaries of the extended grapheme clusters of a UTF-8 text, as byte offsets, 0 first.
std::vector<int32_t> characterBoundaries(std::string_view utf8) {
    std::vector<int32_t> boundaries{0};
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        characters->setText(text, status);
        for (int32_t b = characters->next(); b != icu::BreakIterator::DONE;
             b = characters->next()) {
            boundaries.push_back(b);
        }
    }
    utext_close(text);
    if (boundaries.back() != static_cast<int32_t>(utf8.size())) {
        boundaries.push_back(static_cast<int32_t>(utf8.size()));
    }
    return boundaries;
}

bool startsWithWhitespace(std::string_view utf8, int32_t offset) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), offset,
            static_cast<int32_t>(utf8.size()), c);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

}  // namespace

bool TextRules::isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029';
}

std::u16string TextRules::segment(std::u16string_view text, TextRange range) {
    return std::u16string(text.substr(static_cast<std::size_t>(range.location),
                                      static_cast<std::size_t>(range.length)));
}

bool TextRules::holds(std::u16string_view text, TextRange range, std::u16string_view segment) {
    return static_cast<std::int64_t>(text.size()) >= range.end() &&
           text.substr(static_cast<std::size_t>(range.location),
                       static_cast<std::size_t>(range.length)) == segment;
}

TextRange TextRules::targetRange(std::u16string_view text, TextRange selection) {
    const auto n = static_cast<std::int64_t>(text.size());
    const std::int64_t caret = std::min(n, std::max<std::int64_t>(selection.location, 0));
    const std::int64_t length = std::min(n - caret, selection.length);
    if (length > 0) {
        return {caret, length};
    }
    for (std::int64_t i = caret - 1; i >= 0; --i) {
        if (isLineBreak(text[static_cast<std::size_t>(i)])) {
            return {i + 1, caret - (i + 1)};
        }
    }
    return {0, caret};
}

bool TextRules::containsHangul(std::u16string_view text) {
    // Every Hangul code point is in the Basic Multilingual Plane and outside the surrogates, so
    // walking code points comes down to testing each unit; a lone surrogate is never Hangul.
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return isHangul(unit); });
}

bool TextRules::containsHangul(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        int32_t consumed = 0;
        UChar32 c = 0;
        const auto window = static_cast<int32_t>(std::min<std::size_t>(utf8.size() - i, 4));
        U8_NEXT(bytes + i, consumed, window, c);
        if (isHangul(c)) {
            return true;
        }
        i += static_cast<std::size_t>(consumed);
    }
    return false;
}

TextRules::Split TextRules::splitWhitespace(std::string_view utf8) {
    const std::vector<int32_t> boundaries = characterBoundaries(utf8);
    const std::size_t count = boundaries.size() - 1;
    auto isWhitespace = [&](std::size_t character) {
        return startsWithWhitespace(utf8, boundaries[character]);
    };
    std::size_t start = 0;
    while (start < count && isWhitespace(start)) {
        ++start;
    }
    std::size_t end = count;
    if (start < count) {
        while (end - 1 > start && isWhitespace(end - 1)) {
            --end;
        }
    }
    auto piece = [&](std::size_t from, std::size_t to) {
        return std::string(
            utf8.substr(static_cast<std::size_t>(boundaries[from]),
                        static_cast<std::size_t>(boundaries[to] - boundaries[from])));
    };
    return {piece(0, start), piece(start, end), piece(end, count)};
}

}  // namespace tervala
