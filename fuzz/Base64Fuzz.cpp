// Base64 of the defaults' data values: every byte string survives a round trip, and any text
// decodes to a value or to absent.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "support/Base64.h"

using namespace tervala;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Data bytes(data, data + size);
    const std::string encoded = base64Encode(bytes);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(base64Decode(encoded) == bytes);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = base64Decode(text)) {
        const auto padding = static_cast<std::size_t>(text.ends_with("==")  ? 2
                                                      : text.ends_with('=') ? 1
                                                                            : 0);
        FUZZ_CHECK(decoded->size() == text.size() / 4 * 3 - padding);
        FUZZ_CHECK(base64Decode(base64Encode(*decoded)) == decoded);
    }
    return 0;
}
