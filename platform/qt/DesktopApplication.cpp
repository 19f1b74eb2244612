#include "platform/qt/DesktopApplication.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

namespace tervala::qt {

namespace {

// Qt keeps the arguments for the life of the application object.
int argumentCount = 1;
char programName[] = "tervala";
char* arguments[] = {programName, nullptr};

}  // namespace

DesktopApplication::DesktopApplication()
    : application_(std::make_unique<QApplication>(argumentCount, arguments)) {
    QApplication::setApplicationName(QStringLiteral("tervala"));
    QApplication::setDesktopFileName(QStringLiteral("com.tolka.tervala"));
    QApplication::setQuitOnLastWindowClosed(false);
}

DesktopApplication::~DesktopApplication() = default;

std::string DesktopApplication::launchPath() {
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("tervala"));
    return (installed.isEmpty() ? QCoreApplication::applicationFilePath() : installed)
        .toStdString();
}

// The program never changes its environment, and getenv races only with setenv.
bool DesktopApplication::onWayland() {
    const char* compositor = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    return compositor != nullptr && *compositor != '\0' &&
           QGuiApplication::platformName() != QStringLiteral("xcb");
}

}  // namespace tervala::qt
