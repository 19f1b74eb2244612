// The clause cut of long sentences on any bytes: no blank clause, and every byte that is not a
// space kept, in order.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "mt/Sentences.h"

namespace {

std::string withoutSpaces(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (std::string_view(" \t\r\n\f\v").find(c) == std::string_view::npos) {
            kept += c;
        }
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sentence(reinterpret_cast<const char*>(data), size);
    std::string joined;
    for (const std::string& clause : mt::splitClauses(sentence)) {
        FUZZ_CHECK(!withoutSpaces(clause).empty());
        joined += clause;
    }
    FUZZ_CHECK(withoutSpaces(joined) == withoutSpaces(sentence));
    return 0;
}
