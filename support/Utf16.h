#pragma once

#include <string>
#include <string_view>

namespace tervala {

// Field text is UTF-16; everything else is UTF-8. These convert at the edges; malformed input
// (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD rather than failing.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);

}  // namespace tervala
