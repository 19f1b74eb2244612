// The UTF-8 and UTF-16 conversions against ICU's own, on well-formed and malformed input.
#include <unicode/ustring.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "support/Utf16.h"

using namespace tervala;

namespace {

// ICU's conversion with U+FFFD for each ill-formed sequence; absent when ICU cannot convert.
std::optional<std::u16string> icuUtf16(std::string_view utf8Text) {
    std::u16string out(utf8Text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8Text.data(),
                         static_cast<int32_t>(utf8Text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as UTF-8: as ICU reads them, and stable once converted.
    const std::u16string units = utf16(bytes);
    if (auto expected = icuUtf16(bytes)) {
        FUZZ_CHECK(units == *expected);
    }
    FUZZ_CHECK(utf16(utf8(units)) == units);

    // The bytes as UTF-16 units: each lone surrogate becomes one U+FFFD, so the length holds and
    // the result converts back unchanged.
    std::u16string field;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        field.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
    }
    const std::string text = utf8(field);
    const std::u16string back = utf16(text);
    FUZZ_CHECK(back.size() == field.size());
    FUZZ_CHECK(utf8(back) == text);
    return 0;
}
