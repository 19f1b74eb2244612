#include "platform/qt/QtLocalKeyMonitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <vector>

#include "platform/linux/KeyPlaces.h"

namespace tervala::qt {

namespace {

std::uint64_t flagsOf(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    const std::pair<Qt::KeyboardModifier, std::uint64_t> links[] = {
        {Qt::ShiftModifier, EventFlags::shift},       {Qt::ControlModifier, EventFlags::control},
        {Qt::AltModifier, EventFlags::option},        {Qt::MetaModifier, EventFlags::command},
        {Qt::KeypadModifier, EventFlags::numericPad},
    };
    for (const auto& [modifier, flag] : links) {
        if (modifiers.testFlag(modifier)) {
            flags |= flag;
        }
    }
    return flags;
}

}  // namespace

QtLocalKeyMonitors::QtLocalKeyMonitors() {
    QCoreApplication::instance()->installEventFilter(this);
}

QtLocalKeyMonitors::~QtLocalKeyMonitors() {
    if (auto* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

std::optional<LocalKeyMonitors::Token> QtLocalKeyMonitors::addLocalMonitorForEvents(
    std::uint64_t mask, Handler handler) {
    const Token token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    return token;
}

void QtLocalKeyMonitors::removeMonitor(Token token) {
    monitors_.erase(token);
}

std::optional<KeyEvent> QtLocalKeyMonitors::keyEventOf(const QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) {
        return std::nullopt;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    // On X11 and on Wayland alike, Qt's native scan code is the XKB key code of the place.
    const std::uint32_t scanCode = key.nativeScanCode();
    if (scanCode < linuxdesktop::x11KeyCodeOffset) {
        return std::nullopt;
    }
    const auto code = linuxdesktop::virtualKeyCode(
        static_cast<std::uint16_t>(scanCode - linuxdesktop::x11KeyCodeOffset));
    if (!code) {
        return std::nullopt;
    }
    return KeyEvent{.type = event.type() == QEvent::KeyPress ? KeyEvent::keyDown : KeyEvent::keyUp,
                    .keyCode = *code,
                    .flags = flagsOf(key.modifiers()),
                    .isAutoRepeat = key.isAutoRepeat()};
}

// Key events reach a window first and its widgets after, so watching windows only sees each
// event once.
bool QtLocalKeyMonitors::eventFilter(QObject* watched, QEvent* event) {
    if (monitors_.empty() || !watched->isWindowType()) {
        return false;
    }
    const auto key = keyEventOf(*event);
    return key && !passes(*key);
}

bool QtLocalKeyMonitors::passes(const KeyEvent& event) {
    // A handler may add or remove monitors, its own included, so the round works on the
    // tokens present when the event arrived. A changed event cannot be handed on in Qt, so a
    // monitor either passes the event as it came or swallows it.
    std::vector<Token> tokens;
    tokens.reserve(monitors_.size());
    for (const auto& [token, monitor] : monitors_) {
        tokens.push_back(token);
    }
    for (const Token token : tokens) {
        auto found = monitors_.find(token);
        if (found == monitors_.end() ||
            (found->second.mask & (std::uint64_t{1} << event.type)) == 0) {
            continue;
        }
        const Handler handler = found->second.handler;
        if (!handler(event)) {
            return false;
        }
    }
    return true;
}

}  // namespace tervala::qt
