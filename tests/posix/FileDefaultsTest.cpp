// The defaults file as other programs, the user and the disk leave it: another writer beside
// this one, a file that cannot be read, odd nodes at its paths and hostile documents.
#include "platform/posix/FileDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "posix/ForkedBody.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

namespace fs = std::filesystem;

class FileDefaultsTest : public ::testing::Test {
protected:
    posix::FileDefaults store() {
        return posix::FileDefaults(file,
                                   [this](const std::string& text) { notices.push_back(text); });
    }

    TempFolder folder;
    std::string file = folder.path + "/defaults.json";
    std::vector<std::string> notices;
};

TEST_F(FileDefaultsTest, TwoStoresOnOneFileSeeAndKeepEachOthersChanges) {
    posix::FileDefaults program = store();
    posix::FileDefaults terminal = store();
    program.set("shortcut", Data{1, 2});
    terminal.set("writeMethod", std::string("ax"));
    EXPECT_EQ(program.string("writeMethod"), "ax");  // a terminal write reaches the program
    program.set("qualityProvider", std::string("codex"));
    terminal.remove("shortcut");
    EXPECT_EQ(program.data("shortcut"), std::nullopt);
    program.set("didFirstLaunch", true);  // does not bring back what the terminal removed
    const std::map<std::string, DefaultsValue> expected = {
        {"writeMethod", std::string("ax")},
        {"qualityProvider", std::string("codex")},
        {"didFirstLaunch", true}};
    EXPECT_EQ(posix::FileDefaults(file).dictionary(), expected);
    EXPECT_EQ(terminal.dictionary(), expected);
}

// A file the store cannot read is never taken for empty and saved over; the user is told once.
TEST_F(FileDefaultsTest, AnUnreadableFileMakesTheStoreReadOnly) {
    const std::string original = R"({"qualityProvider": "claude"})";
    folder.write("defaults.json", original);
    ::chmod(file.c_str(), 0);
    if (::geteuid() == 0) {
        ::chown(folder.path.c_str(), 65534, 65534);  // the folder is writable, the file is not
    }
    const int status = forkedBody(
        [this] {
            posix::FileDefaults defaults = store();
            const bool refused = defaults.change("writeMethod", std::string("ax")).has_value() &&
                                 defaults.change("didFirstLaunch", true).has_value();
            const bool inMemory = defaults.string("writeMethod") == "ax";
            return refused && inMemory && notices.size() == 1 ? 0 : 1;
        },
        true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.read("defaults.json"), original);
}

TEST_F(FileDefaultsTest, EveryDamagedFileIsKeptUnderANameOfItsOwn) {
    const std::vector<std::string> damaged = {"{\"shortcut\": ", "[1, 2]", "\xff\xfe", ""};
    for (const std::string& text : damaged) {
        folder.write("defaults.json", text);
        posix::FileDefaults defaults = store();
        EXPECT_TRUE(defaults.dictionary().empty());
        defaults.set("writeMethod", std::string("ax"));
        EXPECT_EQ(posix::FileDefaults(file).string("writeMethod"), "ax");
    }
    EXPECT_EQ(folder.read("defaults.json.damaged"), damaged[0]);
    EXPECT_EQ(folder.read("defaults.json.damaged-2"), damaged[1]);
    EXPECT_EQ(folder.read("defaults.json.damaged-3"), damaged[2]);
    EXPECT_EQ(folder.read("defaults.json.damaged-4"), damaged[3]);
    ASSERT_EQ(notices.size(), damaged.size());
    EXPECT_NE(notices[3].find("defaults.json.damaged-4"), std::string::npos) << notices[3];
}

TEST_F(FileDefaultsTest, LinksAtTheTemporaryPathsAreNeverWrittenThrough) {
    folder.write("outside", "precious");
    for (const char* name : {"defaults.json.tmp", "defaults.json.tmp-1-00000000"}) {
        fs::create_symlink(folder.path + "/outside", folder.path + "/" + name);
    }
    posix::FileDefaults defaults = store();
    defaults.set("writeMethod", std::string("ax"));
    EXPECT_EQ(posix::FileDefaults(file).string("writeMethod"), "ax");
    EXPECT_EQ(folder.read("outside"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
}

// What stands at the defaults path is kept aside as it is; nothing blocks, nothing is read
// through a link, and the first write makes a regular file.
TEST_F(FileDefaultsTest, ANodeThatIsNoRegularFileIsKeptAside) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    folder.write("outside", R"({"writeMethod": "ax"})");
    const std::string outside = folder.path + "/outside";
    const Case cases[] = {
        {"fifo", [](const std::string& at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
        {"link to a device",
         [](const std::string& at) { return ::symlink("/dev/zero", at.c_str()) == 0; }},
        {"link to a file",
         [&outside](const std::string& at) { return ::symlink(outside.c_str(), at.c_str()) == 0; }},
        {"device",
         [](const std::string& at) {
             return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
         }},
        {"document over the size limit",
         [](const std::string& at) {
             std::ofstream(at) << R"({"text": ")"
                               << std::string(posix::FileDefaults::maximumSize, 'x') << R"("})";
             return true;
         }},
        {"folder", [](const std::string& at) { return fs::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        fs::remove_all(file + ".damaged");
        if (!c.make(file)) {
            continue;  // a device node needs root
        }
        const auto type = fs::symlink_status(file).type();
        posix::FileDefaults defaults = store();
        EXPECT_TRUE(defaults.dictionary().empty());
        EXPECT_EQ(fs::symlink_status(file + ".damaged").type(), type);
        defaults.set("qualityProvider", std::string("claude"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(posix::FileDefaults(file).string("qualityProvider"), "claude");
    }
    EXPECT_EQ(folder.read("outside"), R"({"writeMethod": "ax"})");
}

TEST_F(FileDefaultsTest, ADocumentNestedTooDeeplyIsDamaged) {
    const auto nested = [](int depth) {
        return "{\"odd\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // The object around the arrays is one level of its own.
    folder.write("defaults.json", nested(posix::FileDefaults::maximumDepth - 1));
    EXPECT_TRUE(store().dictionary().empty());
    EXPECT_FALSE(fs::exists(file + ".damaged"));

    const std::string deep = nested(80000);
    folder.write("defaults.json", deep);
    posix::FileDefaults defaults = store();
    EXPECT_TRUE(defaults.dictionary().empty());
    EXPECT_EQ(folder.read("defaults.json.damaged"), deep);
    // Brackets inside a string do not nest.
    folder.write("defaults.json", R"({"text": ")" + std::string(1000, '[') + R"("})");
    EXPECT_EQ(store().string("text"), std::string(1000, '['));
}

TEST_F(FileDefaultsTest, AFileHoldingANulByteIsDamagedAndKeptWhole) {
    // A reader that stopped at the NUL would see only the first object, and a save would drop
    // the rest of the file.
    const std::string bytes = std::string(R"({"a": 1})") + '\0' + R"({"b": 2})";
    folder.write("defaults.json", bytes);
    posix::FileDefaults defaults = store();
    EXPECT_TRUE(defaults.dictionary().empty());
    EXPECT_EQ(folder.read("defaults.json.damaged"), bytes);
}

}  // namespace
}  // namespace tervala::testing
