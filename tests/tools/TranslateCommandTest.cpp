#include "tools/TranslateCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Tervala/engines/AIError.h"
#include "engines/ToolHome.h"

namespace tervala::tools {
namespace {

// `tervala translate --quality` with the user's folders in a temporary home.
class TranslateCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            if (const char* value = std::getenv(name)) {  // NOLINT(concurrency-mt-unsafe)
                saved_.emplace_back(name, value);
            }
            ::unsetenv(name);
        }
        ::setenv("HOME", home.path.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("HOME");
        for (const auto& [name, value] : saved_) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

    struct Result {
        int status;
        std::string output;
        std::string errors;
    };
    Result translate() {
        CLI::App app;
        int exitCode = 0;
        addTranslateCommand(app, exitCode);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        app.parse(
            std::vector<std::string>{"안녕", "claude", "--provider", "--quality", "translate"});
        std::string errors = ::testing::internal::GetCapturedStderr();
        return {exitCode, ::testing::internal::GetCapturedStdout(), std::move(errors)};
    }

    testing::ToolHome home;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The user's message first, then what the tool said and how it ended, which a message alone
// could only turn into "try again later".
TEST_F(TranslateCommandTest, AFailureSaysTheMessageAndBelowItTheReason) {
    struct Case {
        const char* tool;
        AIError error;
        const char* reason;
    };
    const Case cases[] = {
        {"echo 'quota exceeded' >&2; echo 'upgrade your plan' >&2; exit 2",
         AIError::failed("quota exceeded\nupgrade your plan"),
         "quota exceeded\nupgrade your plan\nexit status 2\n"},
        {"exit 5", AIError::failed("exit 5"), "exit status 5\n"},
        {"echo 'Not logged in' >&2; exit 1", AIError::needsLogin(AIProvider::claude),
         "Not logged in\nexit status 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        home.script("claude", c.tool);
        const Result result = translate();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error.errorDescription() + "\n" + c.reason);
    }
    home.script("claude", "echo Hello");
    const Result answered = translate();
    EXPECT_EQ(answered.status, 0);
    EXPECT_EQ(answered.output, "Hello\n");
    EXPECT_EQ(answered.errors, "");
}

}  // namespace
}  // namespace tervala::tools
