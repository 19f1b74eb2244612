#pragma once

#include <string>
#include <string_view>

#include "Tervala/support/TextRange.h"

namespace tervala {

// Pure rules on text that every translation run depends on.
struct TextRules {
    struct Split {
        std::string leading;
        std::string core;
        std::string trailing;
        bool operator==(const Split&) const = default;
    };

    // The selection clipped to the text; without one, the caret's line from its start to the caret.
    static TextRange targetRange(std::u16string_view text, TextRange selection);
    // The text at range, which lies within text.
    static std::u16string segment(std::u16string_view text, TextRange range);
    // True when text still holds segment at range: what the translation is about to replace.
    static bool holds(std::u16string_view text, TextRange range, std::u16string_view segment);

    // True when a code point lies in Hangul Syllables, Hangul Jamo or Hangul Compatibility Jamo.
    static bool containsHangul(std::u16string_view text);
    static bool containsHangul(std::string_view utf8);

    // Leading whitespace, core and trailing whitespace, by user-perceived characters.
    static Split splitWhitespace(std::string_view utf8);

    static bool isLineBreak(char16_t unit);
};

}  // namespace tervala
