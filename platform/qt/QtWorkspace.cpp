#include "platform/qt/QtWorkspace.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>

#include "platform/linux/ProcessState.h"
#include "support/Logger.h"

namespace tervala::qt {

int QtWorkspace::processIdentifier() const {
    return static_cast<int>(::getpid());
}

bool QtWorkspace::isStopped(int processIdentifier) const {
    return linuxdesktop::ProcessState::isStopped(processIdentifier);
}

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http") &&
         scheme != QStringLiteral("file"))) {
        appLog().log("no handler here for %{public}s", url);
        return false;
    }
    return QDesktopServices::openUrl(address);
}

}  // namespace tervala::qt
