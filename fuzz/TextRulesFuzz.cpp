// Text rules on arbitrary UTF-16 (lone and reversed surrogates, every line break) and arbitrary
// selections, including huge and negative ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "Tervala/run/TextRules.h"
#include "fuzz/FuzzCheck.h"
#include "support/Utf16.h"

using namespace tervala;

namespace {

// Folds a position into [-2, size + 2], where the edge cases of a text are.
std::int64_t nearText(std::int64_t position, std::int64_t size) {
    const auto span = static_cast<std::uint64_t>(size) + 5;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(position) % span) - 2;
}

void checkTargetRange(std::u16string_view text, TextRange selection) {
    const auto size = static_cast<std::int64_t>(text.size());
    const TextRange range = TextRules::targetRange(text, selection);
    FUZZ_CHECK(range.location >= 0 && range.length >= 0 && range.location <= size - range.length);

    const std::int64_t caret = std::clamp<std::int64_t>(selection.location, 0, size);
    if (selection.length > 0 && caret < size) {
        FUZZ_CHECK(range.location == caret &&
                   range.length == std::min(size - caret, selection.length));
        return;
    }
    // The caret's line up to the caret: no break inside it, a break or the start before it.
    FUZZ_CHECK(range.end() == caret);
    for (std::int64_t i = range.location; i < range.end(); ++i) {
        FUZZ_CHECK(!TextRules::isLineBreak(text[static_cast<std::size_t>(i)]));
    }
    FUZZ_CHECK(range.location == 0 ||
               TextRules::isLineBreak(text[static_cast<std::size_t>(range.location - 1)]));
}

void checkSplit(std::string_view utf8Text) {
    const TextRules::Split split = TextRules::splitWhitespace(utf8Text);
    FUZZ_CHECK(split.leading + split.core + split.trailing == utf8Text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto repeats = input.ConsumeIntegralInRange<int>(1, 64);
    const bool foldPositions = input.ConsumeBool();
    auto location = input.ConsumeIntegral<std::int64_t>();
    auto length = input.ConsumeIntegral<std::int64_t>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    std::u16string piece;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        piece.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 1])));
    }
    // A piece repeated makes the huge texts that a long document gives.
    std::u16string text;
    for (int i = 0; i < repeats; ++i) {
        text += piece;
    }
    if (foldPositions) {
        location = nearText(location, static_cast<std::int64_t>(text.size()));
        length = nearText(length, static_cast<std::int64_t>(text.size()));
    }
    checkTargetRange(text, {location, length});

    const std::string converted = utf8(piece);
    FUZZ_CHECK(TextRules::containsHangul(piece) == TextRules::containsHangul(converted));
    checkSplit(converted);

    // The same bytes as UTF-8, valid or not.
    FUZZ_CHECK(TextRules::containsHangul(bytes) == TextRules::containsHangul(utf16(bytes)));
    checkSplit(bytes);
    return 0;
}
