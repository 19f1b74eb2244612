#include "tools/DesktopCommand.h"

#include <QApplication>

#include "Tervala/app/AppInfo.h"
#include "Tervala/app/Program.h"
#include "Tervala/support/Logger.h"
#include "platform/qt/DesktopBundleInfo.h"
#include "platform/qt/JournalLogSink.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/SessionBusService.h"

namespace tervala::tools {

namespace {

// Qt keeps the arguments for the life of the application object.
int qtArgumentCount = 1;
char qtProgramName[] = "tervala";
char* qtArguments[] = {qtProgramName, nullptr};

int runDesktop() {
    QApplication application(qtArgumentCount, qtArguments);
    QApplication::setApplicationName(QStringLiteral("tervala"));
    QApplication::setDesktopFileName(QStringLiteral("com.tolka.tervala"));
    // The program lives in its status item; closing the settings window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const auto sink = qt::JournalLogSink::systemSink();
    appLog().addSink(sink);
    const bool journal = qt::JournalLogSink::isAvailable();
    appLog().log("log to %{public}s", journal ? "the journal" : "standard error (no journal here)");

    qt::SessionBusService bus;
    if (bus.claim() == qt::SessionBusService::Claim::handedOver) {
        appLog().removeSink(sink);
        return 0;
    }
    const std::string appName = AppInfo::name(qt::DesktopBundleInfo{});
    qt::QtPlatform platform(
        {.launchCommand = {QCoreApplication::applicationFilePath().toStdString(), "desktop"},
         .appName = appName});
    bus.onReopen = [&platform] { platform.qtApplication().reopen(); };
    bus.onPost = [&platform](const QString& name) {
        platform.busNotifications().deliver(name.toStdString());
    };
    {
        Program program(platform);
        program.launch();
    }
    appLog().removeSink(sink);
    return 0;
}

}  // namespace

void addDesktopCommand(CLI::App& app, int& exitCode) {
    auto* desktop =
        app.add_subcommand("desktop", "Run the program on this desktop (X11, through Qt 6)");
    desktop->callback([&exitCode] { exitCode = runDesktop(); });
}

}  // namespace tervala::tools
