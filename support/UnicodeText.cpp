#include "support/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tervala {

namespace {

bool isHangul(UChar32 c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c & ~0xFF) == 0x1100 || (c >= 0x3130 && c <= 0x318F);
}

// The extended grapheme clusters of a UTF-8 text, walked from either end with one iterator, so
// that only the characters looked at are found. Without ICU's rules the text is one character.
class Characters {
public:
    explicit Characters(std::string_view utf8) : size_(static_cast<int32_t>(utf8.size())) {
        UErrorCode status = U_ZERO_ERROR;
        text_ = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        iterator_.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_SUCCESS(status)) {
            iterator_->setText(text_, status);
        }
        if (U_FAILURE(status)) {
            iterator_.reset();
        }
    }
    ~Characters() { utext_close(text_); }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    // The start of the character after the one at offset.
    int32_t following(int32_t offset) {
        const int32_t next = iterator_ ? iterator_->following(offset) : icu::BreakIterator::DONE;
        return next == icu::BreakIterator::DONE ? size_ : next;
    }
    // The start of the character that ends at offset.
    int32_t preceding(int32_t offset) {
        const int32_t previous =
            iterator_ ? iterator_->preceding(offset) : icu::BreakIterator::DONE;
        return previous == icu::BreakIterator::DONE ? 0 : previous;
    }

private:
    int32_t size_;
    UText* text_ = nullptr;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

bool startsWithWhitespace(std::string_view utf8, int32_t offset) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), offset,
            static_cast<int32_t>(utf8.size()), c);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

// Every Hangul code point takes three bytes in UTF-8, led by one of these; no other byte of a
// text, continuation bytes included, has their values, so only they need decoding.
bool mayLeadHangul(uint8_t byte) {
    return byte == 0xE1 || byte == 0xE3 || (byte >= 0xEA && byte <= 0xED);
}

// True when one of the eight bytes is 0xE0 or above, the lead of a three-byte sequence: each
// byte's top bit is kept only when its next two bits are set too.
bool anyThreeByteLead(const uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return (word & (word << 1) & (word << 2) & 0x8080808080808080ull) != 0;
}

}  // namespace

bool UnicodeText::containsHangul(std::u16string_view text) {
    // Every Hangul code point is in the Basic Multilingual Plane and outside the surrogates, so
    // walking code points comes down to testing each unit; a lone surrogate is never Hangul.
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return isHangul(unit); });
}

bool UnicodeText::containsHangul(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Texts without such leads (Latin, Cyrillic, Greek...) go eight bytes at a time.
        while (i + 8 <= utf8.size() && !anyThreeByteLead(bytes + i)) {
            i += 8;
        }
        if (i >= utf8.size()) {
            break;
        }
        if (!mayLeadHangul(bytes[i])) {
            continue;
        }
        int32_t consumed = 0;
        UChar32 c = 0;
        const auto window = static_cast<int32_t>(std::min<std::size_t>(utf8.size() - i, 4));
        U8_NEXT(bytes + i, consumed, window, c);
        if (isHangul(c)) {
            return true;
        }
    }
    return false;
}

UnicodeText::Split UnicodeText::splitWhitespace(std::string_view utf8) {
    const auto size = static_cast<int32_t>(utf8.size());
    Characters characters(utf8);
    int32_t start = 0;
    while (start < size && startsWithWhitespace(utf8, start)) {
        start = characters.following(start);
    }
    // The core never becomes empty from this end.
    int32_t end = size;
    while (end > start) {
        const int32_t last = characters.preceding(end);
        if (last <= start || !startsWithWhitespace(utf8, last)) {
            break;
        }
        end = last;
    }
    const auto piece = [&](int32_t from, int32_t to) {
        return std::string(
            utf8.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
    return {piece(0, start), piece(start, end), piece(end, size)};
}

}  // namespace tervala
