/*
 * Checks that the bundle's display name is used when it is a string, even an empty one, and that a
 * number there gives the same name as an untouched bundle.
 */
#include <gtest/gtest.h>

#include "Tervala/app/AppInfo.h"
#include "platform/sim/SimBundleInfo.h"

namespace {

TEST(AppInfo, DisplayNameOnlyWhenItIsAText) {
    tervala::sim::SimBundleInfo bundle;
    EXPECT_EQ(tervala::AppInfo::name(bundle), "온다라");
    bundle.values["CFBundleDisplayName"] = std::int64_t{3};
    EXPECT_EQ(tervala::AppInfo::name(bundle), "온다라");
    bundle.values["CFBundleDisplayName"] = std::string("Tervala");
    EXPECT_EQ(tervala::AppInfo::name(bundle), "Tervala");
    bundle.values["CFBundleDisplayName"] = std::string();
    EXPECT_EQ(tervala::AppInfo::name(bundle), "");
}

}  // namespace
