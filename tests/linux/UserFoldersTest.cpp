#include "platform/linux/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using tervala::linuxdesktop::UserFolders;

// Sets a variable for one test and puts back what it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFolders, AnXdgVariableCountsOnlyAsAnAbsolutePath) {
    struct Case {
        const char* value;
        std::string folder;
    };
    const Case cases[] = {
        {"/data/share", "/data/share"},
        {"/data/share//", "/data/share"},
        {"relative/share", "/home/u/.local/share"},
        {"", "/home/u/.local/share"},
        {nullptr, "/home/u/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedVariable variable("XDG_DATA_HOME", c.value);
        EXPECT_EQ(UserFolders::xdg("XDG_DATA_HOME", "/home/u/.local/share"), c.folder);
    }
}

TEST(UserFolders, AHomeThatIsNotAnAbsolutePathGivesWayToTheUserDatabase) {
    {
        ScopedVariable home("HOME", "/home/u/");
        EXPECT_EQ(UserFolders::home(), "/home/u");
    }
    for (const char* value : {"relative", "", static_cast<const char*>(nullptr)}) {
        ScopedVariable home("HOME", value);
        EXPECT_EQ(UserFolders::home().front(), '/');
    }
}

}  // namespace
