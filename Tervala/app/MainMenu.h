#pragma once

#include "platform/Application.h"
#include "platform/BundleInfo.h"

namespace tervala {

// The application's main menu: while the settings window is open it gives the window the
// standard commands and their key equivalents.
struct MainMenu {
    // Called once at launch; a second call replaces the menus with equal new ones.
    static void install(Application& application, const BundleInfo& bundle);
};

}  // namespace tervala
