#include "tools/DesktopCommand.h"

#include <iostream>
#include <memory>

#include "Tervala/app/AppInfo.h"
#include "Tervala/app/Program.h"
#include "platform/linux/JournalLogSink.h"
#include "platform/qt/DesktopApplication.h"
#include "platform/qt/DesktopBundleInfo.h"
#include "platform/qt/QuitOnSignals.h"
#include "platform/qt/SessionBusService.h"
#include "platform/x11/X11Connection.h"
#include "support/Logger.h"
#include "tools/DesktopPlatform.h"

#ifdef TERVALA_HAVE_WAYLAND
#include "platform/wayland/WaylandConnection.h"
#endif

namespace tervala::tools {

namespace {

// Whether an X11 server or a Wayland compositor answers where the environment says.
bool displayAnswers() {
#ifdef TERVALA_HAVE_WAYLAND
    if (wayland::WaylandConnection::open()) {
        return true;
    }
#endif
    return x11::X11Connection::open() != nullptr;
}

int runDesktop() {
    // Qt would abort with advice to reinstall it; what is missing is the display.
    if (!displayAnswers()) {
        std::cerr << "tervala desktop: no display to run on (neither WAYLAND_DISPLAY nor DISPLAY "
                     "is set, or what they name does not answer); start it inside a Wayland or "
                     "X11 session\n";
        return 1;
    }
    const qt::DesktopApplication application;
    const qt::QuitOnSignals quitOnSignals;

    const auto sink = linuxdesktop::JournalLogSink::systemSink();
    appLog().addSink(sink);
    const bool journal = linuxdesktop::JournalLogSink::isAvailable();
    appLog().log("log to %{public}s", journal ? "the journal" : "standard error (no journal here)");

    qt::SessionBusService bus;
    if (bus.claim() == qt::SessionBusService::Claim::handedOver) {
        appLog().removeSink(sink);
        return 0;
    }
    const std::string appName = AppInfo::name(qt::DesktopBundleInfo{});
    DesktopPlatform platform(
        {.launchCommand = {qt::DesktopApplication::launchPath(), "desktop"}, .appName = appName});
    bus.onReopen = [&platform] { platform.qtApplication().reopen(); };
    bus.onPost = [&platform](const std::string& name) {
        platform.busNotifications().deliver(name);
    };
    bus.onPress = [&platform](const std::string& word) { return platform.press(word); };
    {
        Program program(platform);
        program.launch();
    }
    appLog().removeSink(sink);
    return 0;
}

}  // namespace

void addDesktopCommand(CLI::App& app, int& exitCode) {
    auto* desktop = app.add_subcommand(
        "desktop", "Run the program on this desktop (X11 or Wayland, through Qt 6)");
    desktop->callback([&exitCode] { exitCode = runDesktop(); });

    auto* press = app.add_subcommand(
        "press", "Press a shortcut of the running program, for the desktop's own key binding");
    auto word = std::make_shared<std::string>();
    press->add_option("shortcut", *word, "quick or quality")
        ->required()
        ->check(CLI::IsMember({"quick", "quality"}));
    press->callback([&exitCode, word] {
        std::string reason;
        exitCode = qt::SessionBusService::press(*word, reason) ? 0 : 1;
        if (exitCode != 0) {
            std::cerr << "tervala press: " << reason << "\n";
        }
    });
}

}  // namespace tervala::tools
