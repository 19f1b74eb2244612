#include <gtest/gtest.h>

#include <memory>

#include "support/CapturingLogSink.h"
#include "support/Logger.h"

using tervala::appLog;
using tervala::CapturingLogSink;
using tervala::LogLevel;

namespace {

TEST(Logger, RendersEverySpecifierTheProgramUses) {
    auto sink = std::make_shared<CapturingLogSink>();
    appLog().addSink(sink);
    appLog().log("done in %{public}ldms mode=%u app=%{public}s route=%{public}s", std::int64_t{812},
                 std::uint32_t{2}, "?", std::string("ax-select+paste"));
    appLog().log("tap %{bool,public}d status=%{public}d 100%%", false, -25);
    appLog().error("translate failed: %{public}s %{public}s", "only one");
    appLog().removeSink(sink);
    appLog().log("not captured");

    const auto lines = sink->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "done in 812ms mode=2 app=? route=ax-select+paste");
    EXPECT_EQ(lines[1].message, "tap false status=-25 100%");
    EXPECT_EQ(lines[2].message, "translate failed: only one <missing>");
    EXPECT_EQ(lines[0].level, LogLevel::standard);
    EXPECT_EQ(lines[2].level, LogLevel::error);
    EXPECT_EQ(appLog().subsystem(), "com.tolka.tervala");
    EXPECT_EQ(appLog().category(), "app");
}

}  // namespace
