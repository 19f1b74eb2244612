#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QWidget>

namespace tervala::qt {

void QtApplication::run() {
    if (delegate_) {
        delegate_->applicationDidFinishLaunching();
    }
    QApplication::exec();
}

void QtApplication::terminate() {
    QCoreApplication::quit();
}

void QtApplication::reopen() {
    if (!delegate_) {
        return;
    }
    bool hasVisibleWindows = false;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        hasVisibleWindows = hasVisibleWindows || (window->isVisible() && window->isWindow() &&
                                                  !window->windowFlags().testFlag(Qt::ToolTip));
    }
    delegate_->applicationShouldHandleReopen(hasVisibleWindows);
}

}  // namespace tervala::qt
