#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/TempFolder.h"
#include "tools/DemoCommand.h"
#include "tools/SimCommand.h"
#include "tools/scenario/ReportStory.h"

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

fs::path examplesFolder() {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    return source ? fs::path(source) / "examples" : fs::path();
}

// The story a newcomer reads: each step, what the field held, what undo gave back.
TEST(ExampleScenariosTest, TheStoryTellsTypedPressedHeldAndUndone) {
    if (examplesFolder().empty()) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest";
    }
    EXPECT_EQ(
        scenarioStory(examplesFolder() / "1-chat-quick-undo.json"),
        "── 1-chat-quick-undo.json\n"
        "  Korean typed into a chat field, turned into English by quick translation with "
        "Option+Tab, then brought back with Command+Z.\n"
        "  type      \"내일 회의 시간을 알려 주세요\"\n"
        "  snapshot  before the shortcut, at 0 ms\n"
        "    chat    \"Hi team,\\n내일 회의 시간을 알려 주세요\"\n"
        "  press     option+tab — the quick shortcut\n"
        "  wait      2000 ms\n"
        "  snapshot  after the translation, at 2000 ms\n"
        "    chat    \"Hi team,\\nPlease let me know the time of tomorrow's meeting\"\n"
        "  undo      Command+Z in chat — the application's own undo brings the Korean back\n"
        "  wait      3000 ms\n"
        "  snapshot  after Command+Z, at 5000 ms\n"
        "    chat    \"Hi team,\\n내일 회의 시간을 알려 주세요\", with \"내일 회의 시간을 알려 "
        "주세요\" selected\n"
        "  toast     none\n"
        "  clipboard empty at the start and at the end\n");
}

TEST(ExampleScenariosTest, TheStoryGlossesToastsAndTellsTheClipboardKept) {
    if (examplesFolder().empty()) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest";
    }
    EXPECT_THAT(scenarioStory(examplesFolder() / "4-password-refused.json"),
                ::testing::HasSubstr("  toast     \"비밀번호 칸에서는 쓸 수 없습니다\" (not in a "
                                     "password field), at 0 ms\n"));
    EXPECT_THAT(scenarioStory(examplesFolder() / "3-keyboard-route.json"),
                ::testing::HasSubstr("  clipboard \"the user's own clipboard\" at the start; "
                                     "\"the user's own clipboard\" (marked, so that clipboard "
                                     "managers skip it) at the end\n"));
    EXPECT_EQ(ReportStory::gloss("Codex (ChatGPT) 로그인이 필요합니다 (터미널에서 codex login)"),
              "the AI tool needs a login");
    EXPECT_EQ(ReportStory::gloss("무엇이든"), "");
}

// Several files run in turn, each reported; a refused one is told and the others still run.
TEST(ExampleScenariosTest, SimTakesSeveralFiles) {
    if (examplesFolder().empty()) {
        GTEST_SKIP() << "TERVALA_SOURCE_DIR is not set; run through ctest";
    }
    const testing::TempFolder folder;
    folder.write("bad.json", "{");
    CLI::App app;
    int exitCode = -1;
    addSimCommand(app, exitCode);
    const std::string first = (examplesFolder() / "4-password-refused.json").string();
    const std::string second = (examplesFolder() / "6-composition-committed.json").string();
    const std::string bad = folder.path + "/bad.json";
    // CLI11 takes a vector of arguments last first.
    std::vector<std::string> arguments{"--json", second, bad, first, "sim"};
    ::testing::internal::CaptureStdout();
    app.parse(arguments);
    const auto reports = nlohmann::json::parse(::testing::internal::GetCapturedStdout());
    EXPECT_EQ(exitCode, 2);
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[0]["scenario"], "4-password-refused.json");
    EXPECT_EQ(reports[1]["scenario"], "6-composition-committed.json");
}

}  // namespace
}  // namespace tervala::tools
