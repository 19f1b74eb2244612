/*
 * Types synthetic keys through the RemoteDesktop portal, one call at a time. postAtSessionTap()
 * breaks an event into key and modifier changes, key() queues each of them, and sendNext() sends
 * the front one and runs again from its answer until waiting_ is empty. sending_ is true while a
 * call is in flight, so key() starts the chain only when it stands still.
 */
#include "platform/wayland/PortalKeyEventPoster.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/linux/KeyPlaces.h"
#include "platform/wayland/ModifierKeys.h"
#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/PortalMessages.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

// An unanswered call holds up the queue for about this long, then counts as failed and the next
// one goes out.
constexpr int keyDeadlineMilliseconds = 1000;
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;

}  // namespace

std::optional<KeyEvent> PortalKeyEventPoster::createKeyboardEvent(std::uint16_t keyCode,
                                                                  bool keyDown) {
    if (!session_.hasKeyboard() || !linuxdesktop::evdevCode(keyCode)) {
        return std::nullopt;
    }
    return KeyEvent{.type = keyDown ? KeyEvent::keyDown : KeyEvent::keyUp, .keyCode = keyCode};
}

void PortalKeyEventPoster::postAtSessionTap(const KeyEvent& event) {
    const std::optional<std::uint16_t> evdev = linuxdesktop::evdevCode(event.keyCode);
    if (!evdev || !session_.hasKeyboard()) {
        return;
    }
    const bool down = event.type == KeyEvent::keyDown;
    auto modifiers = [&](bool press) {
        // Both directions walk the table in the same order: control, shift and a key go down as
        // 29, 42, key and come up as key, 29, 42. A key-up must carry the flags of its key-down,
        // or the modifiers stay pressed.
        for (const ModifierKey& modifier : modifierKeys) {
            if ((event.flags & modifier.flag) != 0) {
                key(modifier.evdevCode, press);
            }
        }
    };
    if (down) {
        modifiers(true);
    }
    key(*evdev, down);
    if (!down) {
        modifiers(false);
    }
}

void PortalKeyEventPoster::key(std::uint32_t evdevCode, bool down) {
    waiting_.push_back({.evdevCode = evdevCode, .down = down});
    if (!sending_) {
        sendNext();
    }
}

void PortalKeyEventPoster::sendNext() {
    sending_ = !waiting_.empty();
    if (!sending_) {
        return;
    }
    const Notification next = waiting_.front();
    waiting_.pop_front();
    QDBusMessage notify =
        PortalMessages::call(PortalInterfaces::remoteDesktop, "NotifyKeyboardKeycode");
    // QtDBus derives the signature from the C++ types, so the key code must be an int and the
    // state an unsigned int, as the portal's method declares them.
    notify << QVariant::fromValue(QDBusObjectPath(session_.handle())) << QVariantMap()
           << static_cast<int>(next.evdevCode) << (next.down ? pressed : released);
    // Its parent calls_ goes with the poster, so the callback does not run on a poster that is
    // gone.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify, keyDeadlineMilliseconds), &calls_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this](QDBusPendingCallWatcher* answered) {
                         const QDBusPendingReply<> reply = *answered;
                         if (reply.isError()) {
                             appLog().error("portal: a synthetic key was not taken: %{public}s",
                                            reply.error().message().toStdString());
                         }
                         answered->deleteLater();
                         sendNext();
                     });
}

}  // namespace tervala::wayland
