#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/DemoCommand.h"
#include "tools/SimCommand.h"

namespace tervala::tools {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Each example's report against the one checked in beside it; TERVALA_UPDATE_EXPECTED=1
// writes the reports instead, for a change that is meant.
TEST(ExampleScenariosTest, EachReportIsTheCheckedInOne) {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    if (!source) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest to compare the examples";
    }
    const char* update = std::getenv("TERVALA_UPDATE_EXPECTED");
    const bool updating = update && std::string(update) == "1";
    const fs::path examples = fs::path(source) / "examples";
    const std::vector<fs::path> files = tervala::tools::scenarioFiles(examples);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const fs::path expected = examples / "expected" / file.filename();
        const std::string report = scenarioReport(file, true);
        if (updating) {
            fs::create_directories(expected.parent_path());
            std::ofstream(expected, std::ios::binary) << report;
            continue;
        }
        ASSERT_TRUE(fs::exists(expected))
            << "no expected report; run with TERVALA_UPDATE_EXPECTED=1";
        EXPECT_EQ(report, contents(expected));
    }
}

}  // namespace
}  // namespace tervala::tools
