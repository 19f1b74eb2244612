#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/TextRange.h"

namespace tervala::atspi {

// A field's text with the unit its toolkit counts offsets in over AT-SPI: Qt counts UTF-16
// units, GTK and Chromium code points; the core always speaks UTF-16. The two differ only
// where the text holds characters beyond the first plane, and there the character count the
// toolkit gave tells which it used. Gecko (Firefox) follows each such character with a padding
// character that takes the place of its second unit: the text keeps neither, and Gecko's offsets
// are then UTF-16 ones.
class TextOffsets {
public:
    enum class Unit { utf16, codePoint };

    // The text read with get_text(0, count), the count and the toolkit's name.
    TextOffsets(std::u16string text, std::int64_t count, std::string_view toolkit);

    const std::u16string& text() const { return text_; }
    Unit unit() const { return unit_; }

    // Offsets past the end are clamped to it.
    std::int64_t toUtf16(std::int64_t offset) const;
    std::int64_t fromUtf16(std::int64_t offset) const;
    TextRange toUtf16(std::int64_t start, std::int64_t end) const;
    // Where the character before offset (UTF-16) starts; 0 at the start of the text.
    std::int64_t characterBefore(std::int64_t offset) const;
    // Whether a character beyond the first plane comes before offset (UTF-16).
    bool hasAstralBefore(std::int64_t offset) const;

private:
    std::u16string text_;
    Unit unit_;
};

}  // namespace tervala::atspi
