#include "platform/atspi/TextOffsets.h"

#include <algorithm>

namespace tervala::atspi {

namespace {

bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::int64_t codePointCount(const std::u16string& text) {
    return static_cast<std::int64_t>(std::count_if(
        text.begin(), text.end(), [](char16_t unit) { return !isTrailSurrogate(unit); }));
}

// Gecko pads every character beyond the first plane with a zero-width no-break space, which
// counts two offsets as UTF-16 does; the padding is no text of the user's.
std::u16string withoutGeckoPadding(std::u16string text, std::string_view toolkit) {
    if (toolkit != "Gecko") {
        return text;
    }
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t unit : text) {
        const bool padding = unit == u'\uFEFF' && kept.size() >= 2 &&
                             isTrailSurrogate(kept.back()) &&
                             isLeadSurrogate(kept[kept.size() - 2]);
        if (!padding) {
            kept.push_back(unit);
        }
    }
    return kept;
}

}  // namespace

TextOffsets::TextOffsets(std::u16string text, std::int64_t count, std::string_view toolkit)
    : text_(withoutGeckoPadding(std::move(text), toolkit)),
      unit_(toolkit == "Qt" ? Unit::utf16 : Unit::codePoint) {
    const auto units = static_cast<std::int64_t>(text_.size());
    const std::int64_t codePoints = codePointCount(text_);
    if (units != codePoints) {
        if (count == units) {
            unit_ = Unit::utf16;
        } else if (count == codePoints) {
            unit_ = Unit::codePoint;
        }
    }
}

std::int64_t TextOffsets::toUtf16(std::int64_t offset) const {
    const auto size = static_cast<std::int64_t>(text_.size());
    if (unit_ == Unit::utf16) {
        return std::clamp<std::int64_t>(offset, 0, size);
    }
    std::int64_t at = 0;
    for (std::int64_t walked = 0; walked < offset && at < size; ++walked) {
        const bool pair = isLeadSurrogate(text_[static_cast<std::size_t>(at)]) && at + 1 < size &&
                          isTrailSurrogate(text_[static_cast<std::size_t>(at + 1)]);
        at += pair ? 2 : 1;
    }
    return at;
}

std::int64_t TextOffsets::fromUtf16(std::int64_t offset) const {
    const std::int64_t at =
        std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    if (unit_ == Unit::utf16) {
        return at;
    }
    return codePointCount(text_.substr(0, static_cast<std::size_t>(at)));
}

TextRange TextOffsets::toUtf16(std::int64_t start, std::int64_t end) const {
    const std::int64_t from = toUtf16(std::min(start, end));
    return {from, toUtf16(std::max(start, end)) - from};
}

std::int64_t TextOffsets::characterBefore(std::int64_t offset) const {
    const std::int64_t at =
        std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    if (at == 0) {
        return 0;
    }
    const bool pair = at >= 2 && isTrailSurrogate(text_[static_cast<std::size_t>(at - 1)]) &&
                      isLeadSurrogate(text_[static_cast<std::size_t>(at - 2)]);
    return at - (pair ? 2 : 1);
}

bool TextOffsets::hasAstralBefore(std::int64_t offset) const {
    const std::int64_t end =
        std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    return std::any_of(text_.begin(), text_.begin() + end, isLeadSurrogate);
}

}  // namespace tervala::atspi
