#include "Tervala/run/TextRules.h"

#include <algorithm>

namespace tervala {

bool TextRules::isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u2028' || unit == u'\u2029';
}

bool TextRules::endsWithLineBreak(std::string_view text) {
    return text.ends_with('\n') || text.ends_with('\r') || text.ends_with("\u2028") ||
           text.ends_with("\u2029");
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

}  // namespace tervala
