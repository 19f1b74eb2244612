#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/FileDefaults.h"
#include "support/MemoryDefaults.h"
#include "testing/TempFolder.h"

namespace fs = std::filesystem;
using tervala::Data;
using tervala::MemoryDefaults;
using tervala::posix::FileDefaults;
using tervala::testing::TempFolder;

namespace {

TEST(Defaults, TypedReadsTellTypesApart) {
    MemoryDefaults defaults;
    defaults.set("shortcut", std::string("{\"keyCode\":48}"));
    defaults.set("flag", true);
    defaults.set("count", std::int64_t{7});
    defaults.set("blob", Data{1, 2});
    EXPECT_EQ(defaults.data("shortcut"), std::nullopt);  // a JSON text is not data
    EXPECT_EQ(defaults.string("shortcut"), "{\"keyCode\":48}");
    EXPECT_EQ(defaults.boolean("flag"), true);
    EXPECT_EQ(defaults.string("flag"), std::nullopt);
    EXPECT_EQ(defaults.integer("count"), 7);
    EXPECT_EQ(defaults.data("blob"), (Data{1, 2}));
    EXPECT_EQ(defaults.object("missing"), std::nullopt);
    defaults.remove("flag");
    EXPECT_EQ(defaults.object("flag"), std::nullopt);
}

TEST(FileDefaults, ValuesSurviveARestart) {
    TempFolder folder;
    const auto file = fs::path(folder.path) / "config" / "defaults.json";
    {
        FileDefaults defaults(file);
        defaults.set("qualityProvider", std::string("claude"));
        defaults.set("didFirstLaunch", true);
        defaults.set("count", std::int64_t{-3});
        defaults.set("shortcut", Data{0x7B, 0x00, 0xFF});
        defaults.set("gone", std::string("x"));
        defaults.remove("gone");
    }
    FileDefaults reloaded(file);
    EXPECT_EQ(reloaded.string("qualityProvider"), "claude");
    EXPECT_EQ(reloaded.boolean("didFirstLaunch"), true);
    EXPECT_EQ(reloaded.integer("count"), -3);
    EXPECT_EQ(reloaded.data("shortcut"), (Data{0x7B, 0x00, 0xFF}));
    EXPECT_EQ(reloaded.object("gone"), std::nullopt);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(FileDefaults, UnknownShapesAreKeptThroughWrites) {
    TempFolder folder;
    const fs::path file = folder.path + "/defaults.json";
    folder.write("defaults.json",
                 R"({"odd": [1, 2], "ratio": 0.5, "bad": {"data": "%%%"}, "strategy": "fast",
                    "huge": 18446744073709551615})");
    FileDefaults defaults(file);
    EXPECT_EQ(defaults.object("odd"), std::nullopt);
    EXPECT_EQ(defaults.object("huge"), std::nullopt);  // beyond a 64-bit signed integer
    EXPECT_EQ(defaults.string("strategy"), "fast");
    defaults.set("writeMethod", std::string("ax"));
    const std::string saved = folder.read("defaults.json");
    EXPECT_NE(saved.find("\"odd\""), std::string::npos);
    EXPECT_NE(saved.find("0.5"), std::string::npos);
    EXPECT_NE(saved.find("%%%"), std::string::npos);
    EXPECT_NE(saved.find("18446744073709551615"), std::string::npos);
}

TEST(FileDefaults, UnwritableLocationKeepsValuesInMemory) {
    TempFolder folder;
    folder.write("blocker", "a file where the folder should be");
    FileDefaults defaults(folder.path + "/blocker/defaults.json");
    defaults.set("writeMethod", std::string("ax"));
    EXPECT_EQ(defaults.string("writeMethod"), "ax");
    EXPECT_EQ(folder.read("blocker"), "a file where the folder should be");
}

}  // namespace
