/*
 * Installs the main menu into a simulated application and compares it, item by item, with a table
 * of expected titles, actions and keys. The test builds the table for one application name, the
 * top-level check walks the menu, and it hands each submenu to a second check. The same round is
 * run with a display name in the bundle and without one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tervala/app/MainMenu.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimBundleInfo.h"

using tervala::Menu;
using tervala::MenuItem;
namespace flags = tervala::EventFlags;

namespace {

// One submenu item as the user meets it; an empty title stands for a separator.
struct Command {
    std::string title;
    std::string action;
    std::string keyEquivalent;
    // Separators carry this default too, but the check leaves their modifiers out.
    std::uint64_t modifiers = flags::command;
};

struct TopLevel {
    std::string title;
    std::string submenuTitle;
    std::vector<Command> commands;
};

void expectCommands(const Menu& submenu, const std::vector<Command>& commands) {
    // Fatal, because the loop below uses one index for both lists. It ends this function only, and
    // the caller goes on with the next submenu.
    ASSERT_EQ(submenu.items.size(), commands.size());
    for (std::size_t index = 0; index < commands.size(); ++index) {
        const MenuItem& item = submenu.items[index];
        const Command& expected = commands[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(item.isSeparator, expected.title.empty());
        EXPECT_EQ(item.title, expected.title);
        EXPECT_EQ(item.action, expected.action);
        EXPECT_EQ(item.keyEquivalent, expected.keyEquivalent);
        if (!item.isSeparator) {
            EXPECT_EQ(item.keyEquivalentModifierMask, expected.modifiers);
            EXPECT_TRUE(item.isEnabled);
        }
        EXPECT_EQ(item.target, MenuItem::Target::responderChain);
        EXPECT_EQ(item.submenu, nullptr);
    }
}

void expectMainMenu(const Menu& menu, const std::vector<TopLevel>& expected) {
    ASSERT_EQ(menu.items.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const MenuItem& item = menu.items[index];
        SCOPED_TRACE(expected[index].title);
        EXPECT_EQ(item.title, expected[index].title);
        EXPECT_EQ(item.action, "");
        EXPECT_EQ(item.keyEquivalent, "");
        // Stops before the pointer is used on the next lines.
        ASSERT_NE(item.submenu, nullptr);
        EXPECT_EQ(item.submenu->title, expected[index].submenuTitle);
        expectCommands(*item.submenu, expected[index].commands);
    }
}

// The name appears three times: as the title of the first menu and in its hide and quit items.
std::vector<TopLevel> mainMenuFor(const std::string& name) {
    return {
        {name, "", {{name + " 가리기", "hide:", "h"}, {}, {name + " 종료", "terminate:", "q"}}},
        {"파일", "파일", {{"닫기", "performClose:", "w"}}},
        {"편집",
         "편집",
         {{"실행 취소", "undo:", "z"},
          {"실행 복귀", "redo:", "z", flags::command | flags::shift},
          {},
          {"오려두기", "cut:", "x"},
          {"복사하기", "copy:", "c"},
          {"붙여넣기", "paste:", "v"},
          {"모두 선택", "selectAll:", "a"}}},
        {"윈도우", "윈도우", {{"최소화", "performMiniaturize:", "m"}}},
    };
}

TEST(MainMenu, InstallsFourSubmenusNamedAfterTheApplication) {
    for (const char* displayName : {"", "Tervala"}) {
        SCOPED_TRACE(displayName);
        tervala::sim::SimBundleInfo bundle;
        std::string name = "온다라";
        if (*displayName) {
            // Only this round puts a name in the bundle; the other expects the built-in fallback.
            bundle.values["CFBundleDisplayName"] = std::string(displayName);
            name = displayName;
        }
        tervala::sim::SimApplication application;
        tervala::MainMenu::install(application, bundle);

        ASSERT_TRUE(application.mainMenu);
        expectMainMenu(*application.mainMenu, mainMenuFor(name));
        // The platform lists the open windows in the "윈도우" submenu.
        ASSERT_TRUE(application.windowsMenu);
        // Index 3 is the last of the four menus, and the two are compared by content.
        EXPECT_EQ(*application.windowsMenu, *application.mainMenu->items[3].submenu);
    }
}

}  // namespace
