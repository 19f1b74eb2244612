#include <gtest/gtest.h>

#include "support/Base64.h"
#include "support/Utf16.h"

namespace {

TEST(Utf16, RoundTripsAndReplacesWhatCannotBeEncoded) {
    EXPECT_EQ(tervala::utf16("안녕 😀"), u"안녕 😀");
    EXPECT_EQ(tervala::utf8(u"안녕 😀"), "안녕 😀");
    EXPECT_EQ(tervala::utf8(std::u16string(1, u'\xD800') + u"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(tervala::utf16("\xff"
                             "a"),
              u"\uFFFD"
              "a");
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
    const tervala::Data bytes{'{', 0, 0xFF, 'x'};
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        tervala::Data prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(tervala::base64Decode(tervala::base64Encode(prefix)), prefix);
    }
    EXPECT_EQ(tervala::base64Encode(tervala::dataOf("ab")), "YWI=");
    EXPECT_EQ(tervala::base64Decode("YWI"), std::nullopt);
    EXPECT_EQ(tervala::base64Decode("Y=WI"), std::nullopt);
    EXPECT_EQ(tervala::base64Decode("YW!="), std::nullopt);
}

}  // namespace
