#pragma once

#include <string>
#include <string_view>

#include "support/TextRange.h"
#include "support/UnicodeText.h"

namespace tervala {

// Pure rules on text that every translation run depends on; the Hangul and whitespace rules
// are shared with the engines, so they live a floor below.
struct TextRules : UnicodeText {
    // The selection clipped to the text; without one, the caret's line from its start to the caret.
    static TextRange targetRange(std::u16string_view text, TextRange selection);
    // The text at range, which lies within text.
    static std::u16string segment(std::u16string_view text, TextRange range);
    // True when text still holds segment at range: what the translation is about to replace.
    static bool holds(std::u16string_view text, TextRange range, std::u16string_view segment);

    static bool isLineBreak(char16_t unit);
    // True when UTF-8 text ends with a line break: a caret right after it has an empty line.
    static bool endsWithLineBreak(std::string_view text);
};

}  // namespace tervala
