#include "Tervala/support/UnicodeText.h"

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

bool UnicodeText::containsHangul(std::u16string_view text) {
    // Every Hangul code point is in the Basic Multilingual Plane and outside the surrogates, so
    // walking code points comes down to testing each unit; a lone surrogate is never Hangul.
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return isHangul(unit); });
}

bool UnicodeText::containsHangul(std::string_view utf8) {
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

UnicodeText::Split UnicodeText::splitWhitespace(std::string_view utf8) {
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
