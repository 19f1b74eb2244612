#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tervala::qt {

namespace {

// Room kept for the window manager's title bar before the window has one to measure.
constexpr int assumedTitleBarHeight = 40;

}  // namespace

QtWindow::QtWindow()
    : QWidget(nullptr, Qt::Window),
      scroll_(new QScrollArea(this)),
      content_(new QWidget),
      renderer_(*content_) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content_);
    content_->installEventFilter(this);
}

void QtWindow::setContent(ViewNode content) {
    renderer_.render(content);
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        fitToContent();
    }
    return QWidget::eventFilter(watched, event);
}

// The content's own size, or the screen's height less the title bar with a scroll bar beside.
void QtWindow::fitToContent() {
    // The style and fonts that size the controls come with polishing, which showing does later.
    content_->ensurePolished();
    QSize wanted = content_->sizeHint();
    if (const QScreen* screen = this->screen()) {
        const int titleBar =
            std::max(frameGeometry().height() - geometry().height(), assumedTitleBarHeight);
        const QRect area = screen->availableGeometry();
        const int room = area.height() - titleBar;
        if (wanted.height() > room) {
            wanted = {wanted.width() + scroll_->verticalScrollBar()->sizeHint().width(), room};
        }
        // Grown after it was placed, the window moves up so that its bottom stays on screen.
        const int overhang = pos().y() + titleBar + wanted.height() - (area.bottom() + 1);
        if (isVisible() && overhang > 0) {
            move(pos().x(), std::max(area.top(), pos().y() - overhang));
        }
    }
    setFixedSize(wanted);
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
    fitToContent();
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
