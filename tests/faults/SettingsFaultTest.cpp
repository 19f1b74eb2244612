// A defaults file that is truncated, unwritable or holds values of the wrong types, and hot keys
// the system refuses: the readers fall back to their defaults and nothing the user stored is lost.
#include <gtest/gtest.h>

#include <filesystem>

#include "Tervala/engines/AIProvider.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "platform/posix/FileDefaults.h"
#include "platform/sim/SimPlatform.h"
#include "testing/CaseName.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

using Slot = Shortcut::Slot;
using Mode = HotKeyCenter::Mode;

struct FileCase {
    const char* name;
    std::string contents;
    // Set for contents that do not parse, here the text that breaks off inside a string; the other
    // two cases are valid objects with unusable values.
    bool damaged = false;
};

class DefaultsFileFaults : public ::testing::TestWithParam<FileCase> {
protected:
    TempFolder folder;
    // Declared after folder, whose path it reads while it is built.
    std::string file = folder.path + "/defaults.json";
};

TEST_P(DefaultsFileFaults, ReadersFallBackAndTheFileIsKept) {
    folder.write("defaults.json", GetParam().contents);
    posix::FileDefaults defaults(file);
    // A value of the wrong type counts as absent: with 7 under "shortcutQuality" the reader gives
    // that slot's default shortcut rather than failing.
    for (const Slot slot : Shortcut::allSlots) {
        const DesktopConventions conventions = DesktopConventions::macOS();
        EXPECT_EQ(Shortcut::stored(slot, defaults, conventions),
                  Shortcut::defaultShortcut(slot, conventions));
    }
    // The provider is stored as a plain string, so a data object under "qualityProvider" reads as
    // no choice at all.
    EXPECT_EQ(AIProvider::selected(defaults), std::nullopt);
    // An unrelated write keeps every value, and a file that is no JSON object stays beside.
    auto expected = defaults.dictionary();
    defaults.set("didFirstLaunch", true);
    expected.insert_or_assign("didFirstLaunch", true);
    // A second FileDefaults reads the file afresh, so the comparison is with what reached the disk
    // and not with the first object's memory.
    EXPECT_EQ(posix::FileDefaults(file).dictionary(), expected);
    if (GetParam().damaged) {
        EXPECT_EQ(folder.read("defaults.json.damaged"), GetParam().contents);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , DefaultsFileFaults,
    ::testing::Values(
        FileCase{"Truncated", R"({"shortcut": {"data": "eyJrZXlDb2RlIjo0)", true},
        FileCase{"WrongTypes",
                 R"({"shortcut": "{\"keyCode\":8,\"modifiers\":256}", "shortcutQuality": 7,)"
                 R"( "qualityProvider": {"data": "Y2xhdWRl"}, "writeMethod": true})"},
        FileCase{"DataOfTheWrongShape",
                 R"({"shortcut": {"data": "bm90IGpzb24="}, "shortcutQuality": {"data": 5}})"}),
    CaseName());

// A folder where the lock goes makes every save fail, even for root.
TEST(DefaultsFileUnwritable, KeepsTheFileOnDiskAndTheValueInMemory) {
    TempFolder folder;
    const std::string file = folder.path + "/defaults.json";
    folder.write("defaults.json", R"({"qualityProvider": "codex"})");
    // Made before the first save, which needs this path for its lock.
    std::filesystem::create_directory(file + ".lock");
    posix::FileDefaults defaults(file);
    // The failed save must not throw: the choice holds for this object, while the file keeps
    // "codex".
    AIProvider::setSelected(defaults, AIProvider::claude);
    EXPECT_EQ(AIProvider::selected(defaults), AIProvider::claude);
    EXPECT_EQ(folder.read("defaults.json"), R"({"qualityProvider": "codex"})");
}

struct PermissionCase {
    const char* name;
    bool trusted;
};

class RefusedHotKeys : public ::testing::TestWithParam<PermissionCase> {
protected:
    // Declared before center, which is built from its parts and must be destroyed first.
    sim::SimPlatform desktop;
    HotKeyCenter center{desktop.simHotKeys,        desktop.simEventTaps,  desktop.memoryDefaults,
                        desktop.simLoop,           desktop.simPermission, desktop.simInputSources,
                        desktop.desktopConventions};
};

TEST_P(RefusedHotKeys, BothSlotsRefusedShareOneTapOrNone) {
    const bool trusted = GetParam().trusted;
    // Set before registerAll, whose fallback depends on it: an event tap with permission, nothing
    // without.
    desktop.simPermission.trusted = trusted;
    for (const Slot slot : Shortcut::allSlots) {
        const Shortcut shortcut = Shortcut::defaultShortcut(slot, desktop.desktopConventions);
        // Another program holding the same key code and modifiers makes the registration fail, so
        // both defaults are taken away before registerAll tries them.
        desktop.simHotKeys.heldByOtherPrograms.insert({shortcut.keyCode, shortcut.modifiers});
    }
    center.registerAll();
    for (const Slot slot : Shortcut::allSlots) {
        EXPECT_EQ(center.mode(slot), trusted ? Mode::eventTap : Mode::none);
    }
    // Two slots in eventTap mode still count as one live tap, since they share it; without
    // permission the count is 0.
    EXPECT_EQ(desktop.simEventTaps.liveTaps(), trusted ? 1u : 0u);
    EXPECT_TRUE(desktop.simHotKeys.registered().empty());
    EXPECT_TRUE(
        desktop.memoryDefaults.dictionary().empty());  // nothing stored on the user's behalf
}

INSTANTIATE_TEST_SUITE_P(, RefusedHotKeys,
                         ::testing::Values(PermissionCase{"WithPermission", true},
                                           PermissionCase{"WithoutPermission", false}),
                         CaseName());

}  // namespace
}  // namespace tervala::testing
