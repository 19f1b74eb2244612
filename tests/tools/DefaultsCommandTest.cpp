#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/posix/FileDefaults.h"
#include "tools/DefaultsCommand.h"

namespace tervala::tools {
namespace {

class DefaultsCommandTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs `tervala defaults ARGS --file FILE`; gives the exit status and what was printed, and
    // keeps what went to standard error.
    std::pair<int, std::string> run(std::initializer_list<std::string> arguments) {
        CLI::App app;
        int exitCode = 0;
        addDefaultsCommand(app, exitCode);
        std::vector<std::string> args(arguments);
        args.insert(args.begin() + 1, {"--file", file_.string()});
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        app.parse(reversed);
        errors_ = ::testing::internal::GetCapturedStderr();
        return {exitCode, ::testing::internal::GetCapturedStdout()};
    }

    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() /
        ("tervala-defaults-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path file_ = folder_ / "defaults.json";
    std::string errors_;
};

TEST_F(DefaultsCommandTest, WritesEachTypeAndReadsItBack) {
    struct Case {
        const char* flag;
        const char* value;
        DefaultsValue stored;
        const char* printed;
    };
    const Case cases[] = {
        {"--string", "keyboard", std::string("keyboard"), "keyboard\n"},
        {"--bool", "yes", true, "true\n"},
        {"--integer", "-42", std::int64_t{-42}, "-42\n"},
        {"--data", "AP8=", Data{0x00, 0xFF}, "AP8=\n"},
        {"--data", "{\"keyCode\":17}", dataOf("{\"keyCode\":17}"), "eyJrZXlDb2RlIjoxN30=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " " + c.value);
        EXPECT_EQ(run({"defaults", "write", "key", c.value, c.flag}).first, 0);
        EXPECT_EQ(posix::FileDefaults(file_).object("key"), c.stored);
        EXPECT_EQ(run({"defaults", "read", "key"}), std::make_pair(0, std::string(c.printed)));
    }
}

TEST_F(DefaultsCommandTest, RefusesAValueOfTheWrongTypeAndMissingKeys) {
    EXPECT_EQ(run({"defaults", "write", "debugTrigger", "maybe", "--bool"}).first, 1);
    EXPECT_EQ(run({"defaults", "write", "n", "12x", "--integer"}).first, 1);
    EXPECT_EQ(run({"defaults", "read", "debugTrigger"}).first, 1);
    EXPECT_EQ(run({"defaults", "delete", "debugTrigger"}).first, 1);
    EXPECT_FALSE(posix::FileDefaults(file_).object("debugTrigger"));
}

TEST_F(DefaultsCommandTest, DeletesAKeyAndListsTheRest) {
    run({"defaults", "write", "writeMethod", "keyboard"});
    run({"defaults", "write", "debugTrigger", "true", "--bool"});
    EXPECT_EQ(run({"defaults", "delete", "writeMethod"}).first, 0);
    EXPECT_EQ(run({"defaults", "read"}), std::make_pair(0, std::string("debugTrigger = true\n")));
}

TEST_F(DefaultsCommandTest, AFailedSaveSaysWhyAndExitsNonZero) {
    EXPECT_EQ(run({"defaults", "write", "writeMethod", "ax"}).first, 0);
    // A folder where the lock goes stops every writer, even root.
    std::filesystem::remove(file_.string() + ".lock");
    std::filesystem::create_directory(file_.string() + ".lock");
    for (const auto& arguments : {std::vector<std::string>{"write", "strategy", "lowLatency"},
                                  std::vector<std::string>{"delete", "writeMethod"}}) {
        SCOPED_TRACE(arguments[0]);
        const int status = arguments.size() == 3
                               ? run({"defaults", arguments[0], arguments[1], arguments[2]}).first
                               : run({"defaults", arguments[0], arguments[1]}).first;
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors_.find("not saved: "), std::string::npos) << errors_;
        EXPECT_NE(errors_.find("defaults.json.lock"), std::string::npos) << errors_;
    }
    std::filesystem::remove_all(folder_);
    std::ofstream(folder_.string()) << "a file where the folder should be";
    EXPECT_EQ(run({"defaults", "write", "writeMethod", "ax"}).first, 1);
    EXPECT_NE(errors_.find("Not a directory"), std::string::npos) << errors_;
    std::filesystem::remove(folder_);
}

TEST_F(DefaultsCommandTest, ADamagedFileIsReportedOnce) {
    std::filesystem::create_directories(folder_);
    std::ofstream(file_) << "[1, 2]";
    EXPECT_EQ(run({"defaults", "write", "writeMethod", "ax"}).first, 0);
    EXPECT_NE(errors_.find("kept as " + file_.string() + ".damaged"), std::string::npos) << errors_;
    EXPECT_EQ(run({"defaults", "read", "writeMethod"}), std::make_pair(0, std::string("ax\n")));
    EXPECT_EQ(errors_, "");
}

}  // namespace
}  // namespace tervala::tools
