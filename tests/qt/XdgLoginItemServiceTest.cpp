#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/XdgLoginItemService.h"
#include "testing/TempFolder.h"

using Status = tervala::LoginItemService::Status;
using tervala::qt::XdgLoginItemService;
using tervala::testing::TempFolder;

namespace {

TEST(XdgLoginItemService, RegisteringWritesAnAutostartEntryAndUnregisteringRemovesIt) {
    TempFolder home;
    XdgLoginItemService service(home.path + "/autostart", "온다라",
                                {"/opt/my apps/tervala", "desktop"});
    EXPECT_EQ(service.status(), Status::notRegistered);
    EXPECT_EQ(service.registerService(), std::nullopt);
    EXPECT_EQ(service.status(), Status::enabled);
    const std::string entry = home.read("autostart/com.tolka.tervala.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=온다라\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"/opt/my apps/tervala\" \"desktop\"\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("TryExec=/opt/my apps/tervala\n"), std::string::npos) << entry;
    EXPECT_EQ(service.unregisterService(), std::nullopt);
    EXPECT_EQ(service.status(), Status::notRegistered);
    EXPECT_EQ(service.unregisterService(), std::nullopt) << "already gone is no failure";
}

TEST(XdgLoginItemService, AnOddPathStartsThatFileAndNothingElse) {
    TempFolder home;
    XdgLoginItemService service(home.path, "a\nName=evil", {"/tmp/a\"b$c`d\\e%f\ng"});
    const std::string text = service.entryText();
    EXPECT_NE(text.find(R"(Exec="/tmp/a\\"b\\$c\\`d\\\\e%%f g")"), std::string::npos) << text;
    EXPECT_NE(text.find("TryExec=/tmp/a\"b$c`d\\\\e%f g\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=a Name=evil\n"), std::string::npos) << "one line per key";
}

TEST(XdgLoginItemService, AnEntryTheUserSwitchedOffCountsAsNotRegistered) {
    TempFolder home;
    XdgLoginItemService service(home.path, "온다라", {"/usr/bin/tervala"});
    ASSERT_EQ(service.registerService(), std::nullopt);
    std::ofstream(service.entryPath(), std::ios::app) << "Hidden=true\n";
    EXPECT_EQ(service.status(), Status::notRegistered);
}

TEST(XdgLoginItemService, LinksAtTheEntryOrItsTemporaryFileAreReplacedNeverFollowed) {
    for (const char* linkName : {"com.tolka.tervala.desktop.new", "com.tolka.tervala.desktop"}) {
        SCOPED_TRACE(linkName);
        TempFolder home;
        std::filesystem::create_directories(home.path + "/autostart");
        std::ofstream(home.path + "/outside") << "the user's own file";
        std::filesystem::create_symlink(home.path + "/outside",
                                        home.path + "/autostart/" + linkName);
        XdgLoginItemService service(home.path + "/autostart", "온다라", {"/usr/bin/tervala"});
        EXPECT_EQ(service.registerService(), std::nullopt);
        EXPECT_EQ(home.read("outside"), "the user's own file");
        EXPECT_FALSE(std::filesystem::is_symlink(service.entryPath()));
        EXPECT_EQ(home.read("autostart/com.tolka.tervala.desktop"), service.entryText());
        EXPECT_FALSE(std::filesystem::exists(
            std::filesystem::symlink_status(service.entryPath().string() + ".new")));
    }
}

TEST(XdgLoginItemService, APipeInTheEntrysPlaceIsNotReadAndIsReplacedOnRegistering) {
    TempFolder home;
    XdgLoginItemService service(home.path, "온다라", {"/usr/bin/tervala"});
    ASSERT_EQ(::mkfifo(service.entryPath().c_str(), 0600), 0);
    EXPECT_EQ(service.status(), Status::notRegistered);
    EXPECT_EQ(service.registerService(), std::nullopt);
    EXPECT_EQ(service.status(), Status::enabled);
}

TEST(XdgLoginItemService, AFolderThatCannotBeMadeGivesTheSystemsReason) {
    TempFolder home;
    std::ofstream(home.path + "/taken") << "a file where the folder should be";
    XdgLoginItemService service(home.path + "/taken/autostart", "온다라", {"/usr/bin/tervala"});
    const auto error = service.registerService();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(service.status(), Status::notRegistered);
}

}  // namespace
