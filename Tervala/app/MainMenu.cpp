/*
 * Builds the main menu as plain values, from the items up, and hands it to the application. Each
 * builder returns a finished menu, topLevel() hangs it under a title, and install() joins the four
 * parts, with the application's name read once for both the title and the commands.
 */
#include "Tervala/app/MainMenu.h"

#include <memory>
#include <string>

#include "Tervala/app/AppInfo.h"

namespace tervala {

namespace {

// No item has a target: each action goes to the key window's first responder, and hide and
// quit reach the application.
MenuItem command(std::string title, std::string action, std::string keyEquivalent) {
    MenuItem item;
    item.title = std::move(title);
    item.action = std::move(action);
    item.keyEquivalent = std::move(keyEquivalent);
    return item;
}

MenuItem topLevel(std::string title, Menu submenu) {
    MenuItem item;
    item.title = std::move(title);
    // The submenu is shared and immutable, so copies of the item refer to the same menu.
    item.submenu = std::make_shared<const Menu>(std::move(submenu));
    return item;
}

Menu applicationMenu(const std::string& name) {
    return Menu{"",
                {command(name + " 가리기", "hide:", "h"), MenuItem::separator(),
                 command(name + " 종료", "terminate:", "q")}};
}

Menu fileMenu() {
    return Menu{"파일", {command("닫기", "performClose:", "w")}};
}

Menu editMenu() {
    MenuItem redo = command("실행 복귀", "redo:", "z");
    // Redo has the same key as undo; the shift in its mask tells the two apart.
    redo.keyEquivalentModifierMask = EventFlags::command | EventFlags::shift;
    return Menu{"편집",
                {command("실행 취소", "undo:", "z"), redo, MenuItem::separator(),
                 command("오려두기", "cut:", "x"), command("복사하기", "copy:", "c"),
                 command("붙여넣기", "paste:", "v"), command("모두 선택", "selectAll:", "a")}};
}

Menu windowMenu() {
    return Menu{"윈도우", {command("최소화", "performMiniaturize:", "m")}};
}

}  // namespace

void MainMenu::install(Application& application, const BundleInfo& bundle) {
    const std::string name = AppInfo::name(bundle);
    // One value serves both calls below, so the window menu given to the application equals the
    // one inside the main menu.
    const Menu windows = windowMenu();
    const Menu mainMenu{"",
                        {topLevel(name, applicationMenu(name)), topLevel("파일", fileMenu()),
                         topLevel("편집", editMenu()), topLevel("윈도우", windows)}};
    application.setWindowsMenu(windows);
    application.setMainMenu(mainMenu);
}

}  // namespace tervala
