/*
 * Converts text one code point at a time with ICU's macros, which move the index past whatever
 * they read.
 */
#include "support/Utf16.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace tervala {

namespace {
constexpr UChar32 replacement = 0xFFFD;
}

std::u16string utf16(std::string_view utf8) {
    std::u16string out;
    // Always enough: no byte yields more than one unit, and a four-byte sequence yields two.
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT reports an ill-formed sequence as a negative value.
        if (c < 0) {
            c = replacement;
        }
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Beyond the BMP a code point takes two units: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string utf8(std::u16string_view utf16) {
    std::string out;
    // An upper bound: one BMP unit needs at most three bytes, a surrogate pair four for its two
    // units.
    out.reserve(utf16.size() * 3);
    const auto length = static_cast<int32_t>(utf16.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U16_NEXT(utf16.data(), i, length, c);
        // U16_NEXT joins proper pairs, so a surrogate left here is unpaired; U8_APPEND_UNSAFE
        // would encode it unchecked.
        if (U_IS_SURROGATE(c)) {
            c = replacement;
        }
        char buffer[U8_MAX_LENGTH];
        int32_t written = 0;
        U8_APPEND_UNSAFE(buffer, written, c);
        out.append(buffer, static_cast<size_t>(written));
    }
    return out;
}

}  // namespace tervala
