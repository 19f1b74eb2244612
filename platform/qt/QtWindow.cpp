#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

namespace tervala::qt {

QtWindow::QtWindow() : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void QtWindow::setContent(ViewNode content) {
    renderer_.render(content);
}

void QtWindow::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

void QtWindow::setStyle(WindowStyle style) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    flags.setFlag(Qt::WindowTitleHint, style.titled);
    flags.setFlag(Qt::WindowCloseButtonHint, style.closable);
    flags.setFlag(Qt::WindowMinimizeButtonHint, style.miniaturizable);
    flags.setFlag(Qt::WindowMaximizeButtonHint, style.resizable);
    setWindowFlags(flags);
}

void QtWindow::center() {
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void QtWindow::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

void QtWindow::orderFrontRegardless() {
    show();
    raise();
}

Responder* QtWindow::firstResponder() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != this) {
        return nullptr;
    }
    return dynamic_cast<QtTextView*>(focused);
}

void QtWindow::closeEvent(QCloseEvent* event) {
    if (willClose_) {
        auto willClose = willClose_;
        willClose();
    }
    event->accept();
}

}  // namespace tervala::qt
