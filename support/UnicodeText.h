#pragma once

#include <string>
#include <string_view>

namespace tervala {

// The Unicode questions that the text rules, the engines and the simulated translation service
// all ask of a text.
struct UnicodeText {
    struct Split {
        std::string leading;
        std::string core;
        std::string trailing;
        bool operator==(const Split&) const = default;
    };

    // True when a code point lies in Hangul Syllables, Hangul Jamo or Hangul Compatibility Jamo.
    static bool containsHangul(std::u16string_view text);
    static bool containsHangul(std::string_view utf8);

    // Leading whitespace, core and trailing whitespace, by user-perceived characters.
    static Split splitWhitespace(std::string_view utf8);
};

}  // namespace tervala
