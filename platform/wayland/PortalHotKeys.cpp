/*
 * Turns registered hot keys into one GlobalShortcuts session of the desktop portal and calls the
 * handler when a shortcut is let go. Each registration or removal schedules a bind(), which closes
 * the old session and then chains CreateSession, BindShortcuts and ListShortcuts through
 * asynchronous answers. Liveness and generation_ guard that chain: an answer that comes after the
 * object is gone, or after a newer bind(), is dropped. Signals of the current session go through
 * signalled() to held() and released(), or to boundChanged(), which fills bound_ for
 * desktopNote(). session_ is empty whenever no session is open, and the signal handling relies on
 * that.
 */
#include "platform/wayland/PortalHotKeys.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <set>
#include <string_view>

#include "platform/KeyEvent.h"
#include "platform/linux/KeyPlaces.h"
#include "platform/wayland/CommandHotKeys.h"
#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/PortalMessages.h"
#include "platform/wayland/PortalRequest.h"
#include "support/Logger.h"

namespace tervala::wayland {

namespace {

// For the calls that do not wait for the user to decide.
constexpr std::chrono::seconds setUpDeadline{10};
// The desktop may ask the user first.
constexpr std::chrono::minutes dialogDeadline{2};

// The order of the table is the order of the words in a trigger.
struct TriggerModifier {
    std::uint32_t mask;
    std::string_view name;
};

// The Carbon modifiers as the portal's shortcut triggers name them.
constexpr std::array triggerModifiers = std::to_array<TriggerModifier>({
    {ModifierMask::command, "LOGO"},
    {ModifierMask::control, "CTRL"},
    {ModifierMask::option, "ALT"},
    {ModifierMask::shift, "SHIFT"},
});

// What the desktops call each shortcut in their dialogs and settings.
std::string description(std::uint32_t id) {
    return id == 1 ? "빠른 번역" : "고품질 번역 (AI)";
}

// The keys a description names, whatever the desktop's words and order ("Meta+Alt+Space",
// "Press <Alt><Super>space", "LOGO+ALT+space").
std::set<std::string> namedKeys(std::string_view text) {
    std::set<std::string> keys;
    std::string word;
    // Ends the current word. Synonyms are folded into one name, so that the LOGO of trigger()
    // equals a desktop's Meta or Super. An empty word, as between two separators, and the verb
    // Press name no key.
    auto add = [&keys, &word] {
        if (word == "meta" || word == "logo") {
            word = "super";
        } else if (word == "control" || word == "primary") {
            word = "ctrl";
        }
        if (!word.empty() && word != "press") {
            keys.insert(word);
        }
        word.clear();
    };
    // Whatever is not a letter or digit ends a word, so "Press <Alt><Super>space" gives alt, space
    // and super, and "LOGO+ALT+space" gives the same three. The casts are needed because isalnum
    // and tolower are undefined for negative values, which a UTF-8 byte can be as a char.
    for (const char character : text) {
        if (std::isalnum(static_cast<unsigned char>(character)) != 0) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        } else {
            add();
        }
    }
    // The last key has no separator after it, so it is added here.
    add();
    return keys;
}

QDBusMessage globalShortcuts(const char* method) {
    return PortalMessages::call(PortalInterfaces::globalShortcuts, method);
}

}  // namespace

PortalHotKeys::PortalHotKeys(const XkbKeymap& keymap, std::string applicationId, bool registry)
    : keymap_(keymap),
      applicationId_(std::move(applicationId)),
      portalGone_(QString::fromLatin1(PortalMessages::service), QDBusConnection::sessionBus(),
                  QDBusServiceWatcher::WatchForUnregistration) {
    PortalMessages::registerTypes();
    // A portal leaving the bus is handled as if it had closed the session; with no session open,
    // sessionClosed() does nothing.
    QObject::connect(&portalGone_, &QDBusServiceWatcher::serviceUnregistered, &requests_,
                     [this] { sessionClosed(); });
    if (registry) {
        registerApplication();
    }
    signals_ = std::make_unique<DBusSignalRelay>(
        [this](const QDBusMessage& signal) { signalled(signal); });
    // One relay serves every session, since these signals come from the portal's own path;
    // signalled() picks out those of the current session.
    for (const char* name : {"Activated", "Deactivated", "ShortcutsChanged"}) {
        signals_->listen(QString::fromLatin1(PortalMessages::path),
                         QString::fromLatin1(PortalInterfaces::globalShortcuts),
                         QString::fromLatin1(name));
    }
}

void PortalHotKeys::registerApplication() const {
    QDBusMessage registration = PortalMessages::call(PortalInterfaces::registry, "Register");
    registration << QString::fromStdString(applicationId_) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
        registration, static_cast<int>(std::chrono::milliseconds(setUpDeadline).count())));
    // The watcher has no parent and the callback holds a copy of the id instead of this, so the
    // answer may come after the hot keys are gone. A refusal is only logged.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [id = applicationId_](QDBusPendingCallWatcher* answered) {
                         const QDBusPendingReply<> reply = *answered;
                         if (reply.isError()) {
                             appLog().error("portal: %{public}s is not registered: %{public}s", id,
                                            reply.error().message().toStdString());
                         }
                         answered->deleteLater();
                     });
}

PortalHotKeys::~PortalHotKeys() {
    closeSession();
}

std::string PortalHotKeys::trigger(const XkbKeymap& keymap, std::uint32_t keyCode,
                                   std::uint32_t modifiers) {
    // A key without an evdev code or a keysym name gives an empty trigger, which bind() leaves out
    // of its request.
    const std::optional<std::uint16_t> evdev =
        linuxdesktop::evdevCode(static_cast<std::uint16_t>(keyCode));
    const std::string key = evdev ? keymap.keysymName(*evdev) : std::string();
    if (key.empty()) {
        return {};
    }
    std::string combination;
    // The words follow the table, so command and option with a key named space give
    // LOGO+ALT+space.
    for (const TriggerModifier& modifier : triggerModifiers) {
        if ((modifiers & modifier.mask) != 0) {
            combination += std::string(modifier.name) + "+";
        }
    }
    return combination + key;
}

HotKeys::Registration PortalHotKeys::registerEventHotKey(std::uint32_t keyCode,
                                                         std::uint32_t modifiers,
                                                         EventHotKeyID id) {
    // Refs count up and are not reused. The status is 0 whatever the desktop decides, since it
    // answers later; desktopNote() tells the result.
    const auto ref = static_cast<EventHotKeyRef>(nextRef_++);
    hotKeys_[ref] = {.id = id, .trigger = trigger(keymap_, keyCode, modifiers)};
    bindSoon();
    return {.status = 0, .ref = ref};
}

HotKeys::Status PortalHotKeys::unregisterEventHotKey(EventHotKeyRef ref) {
    hotKeys_.erase(ref);
    bindSoon();
    return 0;
}

std::optional<std::string> PortalHotKeys::desktopNote(std::uint32_t keyCode,
                                                      std::uint32_t modifiers,
                                                      EventHotKeyID id) const {
    // A failed session concerns every shortcut, so it goes first. Then come a shortcut still
    // without an answer, one left without keys and one bound to other keys. No note means that the
    // bound keys are those asked for, or that the id has no press word.
    if (failure_) {
        return *failure_;
    }
    const std::optional<std::string> word = CommandHotKeys::pressWord(id.id);
    if (!word) {
        return std::nullopt;
    }
    const auto found = bound_.find(*word);
    if (found == bound_.end()) {
        return "데스크톱에 이 단축키를 등록하는 중입니다.";
    }
    const Bound& bound = found->second;
    if (bound.description.empty()) {
        return "데스크톱이 이 단축키를 묶지 않았습니다. 데스크톱의 단축키 설정에서 키를 "
               "정하십시오.";
    }
    // Compared as sets of names, so neither the order nor the spelling of the modifiers counts as
    // a difference.
    if (namedKeys(bound.description) == namedKeys(trigger(keymap_, keyCode, modifiers))) {
        return std::nullopt;
    }
    return "데스크톱이 정한 키: " + bound.description;
}

void PortalHotKeys::bindSoon() {
    // Where a removal and a registration follow each other in one turn of the event loop, a single
    // bind() covers both, so one session is opened instead of two.
    if (bindPending_) {
        return;
    }
    bindPending_ = true;
    QTimer::singleShot(0, [alive = liveness_.watch()] {
        if (PortalHotKeys* self = alive.get()) {
            self->bind();
        }
    });
}

void PortalHotKeys::bind() {
    // Cleared first, so that a change from here on schedules another binding.
    bindPending_ = false;
    closeSession();
    // Raised before the check for no hot keys, so that removing the last one also invalidates
    // answers still on their way. The number makes each session token different too: the third
    // binding asks with tervala3.
    const std::uint64_t generation = ++generation_;
    bound_.clear();
    failure_.reset();
    if (hotKeys_.empty()) {
        return;
    }
    PortalMessages::Shortcuts shortcuts;
    for (const auto& [ref, hotKey] : hotKeys_) {
        const std::optional<std::string> word = CommandHotKeys::pressWord(hotKey.id.id);
        // A hot key with a press word but no trigger is not asked for, yet boundChanged() still
        // gives it an entry, so desktopNote() reports it as unbound.
        if (word && !hotKey.trigger.empty()) {
            shortcuts.append(
                {QString::fromStdString(*word),
                 {{QStringLiteral("description"),
                   QString::fromStdString(description(hotKey.id.id))},
                  {QStringLiteral("preferred_trigger"), QString::fromStdString(hotKey.trigger)}}});
            appLog().log("portal: asking the desktop for shortcut %{public}s on %{public}s", *word,
                         hotKey.trigger);
        }
    }
    PortalRequest::send(
        requests_, globalShortcuts("CreateSession"),
        {{QStringLiteral("session_handle_token"), QStringLiteral("tervala%1").arg(generation)},
         {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}},
        setUpDeadline,
        [alive = liveness_.watch(), generation, shortcuts](const PortalRequest::Answer& answer) {
            PortalHotKeys* self = alive.get();
            if (self == nullptr || generation != self->generation_) {
                return;
            }
            if (answer.outcome != PortalRequest::Outcome::granted) {
                appLog().error("portal: no GlobalShortcuts session: %{public}s",
                               answer.error.toStdString());
                self->failure_ = "데스크톱이 단축키를 받지 않았습니다.";
                return;
            }
            // opened() goes first: BindShortcuts names session_, and a Closed signal is then heard
            // while the user is still deciding.
            self->opened(answer.results.value(QStringLiteral("session_handle")).toString());
            QDBusMessage bind = globalShortcuts("BindShortcuts");
            bind << QVariant::fromValue(QDBusObjectPath(self->session_))
                 << QVariant::fromValue(shortcuts) << QString();
            PortalRequest::send(self->requests_, bind, {}, dialogDeadline,
                                [alive, generation](const PortalRequest::Answer& bound) {
                                    PortalHotKeys* hotKeys = alive.get();
                                    if (hotKeys != nullptr && generation == hotKeys->generation_) {
                                        appLog().log("portal: BindShortcuts answered (%{public}d)",
                                                     static_cast<int>(bound.outcome));
                                        // The outcome above is logged but decides nothing; the
                                        // list is asked for whatever it was.
                                        hotKeys->listBound(generation);
                                    }
                                });
        });
}

void PortalHotKeys::listBound(std::uint64_t generation) {
    QDBusMessage list = globalShortcuts("ListShortcuts");
    list << QVariant::fromValue(QDBusObjectPath(session_));
    PortalRequest::send(
        requests_, list, {}, setUpDeadline,
        [alive = liveness_.watch(), generation](const PortalRequest::Answer& answer) {
            PortalHotKeys* self = alive.get();
            if (self != nullptr && generation == self->generation_) {
                self->boundChanged(answer.results.value(QStringLiteral("shortcuts")));
            }
        });
}

void PortalHotKeys::boundChanged(const QVariant& shortcuts) {
    // Each hot key with a press word gets an entry, even where the list does not name it. Being in
    // bound_ marks that the desktop has answered, and an empty description that it gave no keys.
    // try_emplace leaves existing entries as they are.
    for (auto& [ref, hotKey] : hotKeys_) {
        if (const std::optional<std::string> word = CommandHotKeys::pressWord(hotKey.id.id)) {
            bound_.try_emplace(*word, Bound{.trigger = hotKey.trigger, .description = {}});
        }
    }
    for (const auto& [id, properties] : PortalMessages::shortcuts(shortcuts)) {
        const std::string description =
            properties.value(QStringLiteral("trigger_description")).toString().toStdString();
        bound_[id.toStdString()].description = description;
        appLog().log("portal: the desktop bound shortcut %{public}s to %{public}s",
                     id.toStdString(), description.empty() ? "no keys" : description);
    }
}

void PortalHotKeys::signalled(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    // An argument that is no object path gives an empty path, which would equal session_ while no
    // session is open; the test for an empty session_ rules that out.
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != session_ ||
        session_.isEmpty()) {
        return;
    }
    if (signal.member() == QStringLiteral("ShortcutsChanged")) {
        boundChanged(arguments[1]);
        return;
    }
    const std::string id = arguments[1].toString().toStdString();
    if (signal.member() == QStringLiteral("Activated")) {
        held(id);
    } else {
        // The constructor listens for three signals, so the one left here is Deactivated.
        released(id);
    }
}

void PortalHotKeys::held(const std::string& id) {
    // A new Activated replaces a hold that has not ended: the earlier shortcut's Deactivated no
    // longer matches held_ and its timer no longer matches holds_, so it gives no press.
    held_ = id;
    const std::uint64_t hold = ++holds_;
    QTimer::singleShot(releaseBound, [alive = liveness_.watch(), hold, id] {
        PortalHotKeys* self = alive.get();
        // The number tells two holds of the same shortcut apart. Without it, the timer of a press
        // begun at 0 ms and released at 300 ms would end a new hold begun at 800 ms after only 200
        // ms.
        if (self != nullptr && hold == self->holds_ && self->held_ == id) {
            appLog().log("portal: the desktop never said shortcut %{public}s was let go", id);
            self->released(id);
        }
    });
}

void PortalHotKeys::released(const std::string& id) {
    // A Deactivated that comes after the timer has counted the press finds held_ empty and is
    // dropped, so one press is not counted twice.
    if (held_ != id) {
        return;
    }
    held_.reset();
    for (const auto& [ref, hotKey] : hotKeys_) {
        if (CommandHotKeys::pressWord(hotKey.id.id) == id && handler_) {
            // The loop ends right after the call, because the handler may register or remove hot
            // keys and so change the map being walked.
            handler_(hotKey.id);
            return;
        }
    }
}

void PortalHotKeys::opened(QString session) {
    session_ = std::move(session);
    // Closed comes from the session's own path, so each session needs a relay of its own.
    closed_ = std::make_unique<DBusSignalRelay>(
        [this](const QDBusMessage& /*signal*/) { sessionClosed(); });
    closed_->listen(session_, QStringLiteral("org.freedesktop.portal.Session"),
                    QStringLiteral("Closed"));
}

// Binding again would ask the user again, maybe just after they took the shortcuts away. The
// relay stays until the next binding: it is the one delivering this.
void PortalHotKeys::sessionClosed() {
    if (session_.isEmpty()) {
        return;
    }
    appLog().error("portal: the desktop closed the GlobalShortcuts session");
    session_.clear();
    held_.reset();
    failure_ =
        "데스크톱이 단축키 세션을 닫아 단축키가 듣지 않습니다. 단축키를 바꾸거나 "
        "프로그램을 다시 시작하면 다시 등록합니다.";
}

void PortalHotKeys::closeSession() {
    // Dropped before the check for an empty session_, because a session the desktop closed leaves
    // its relay behind. This also keeps the Close sent below from being reported as the desktop's
    // doing.
    closed_.reset();
    if (session_.isEmpty()) {
        return;
    }
    // Not waited for, as this runs in the destructor too. Clearing session_ afterwards makes
    // signalled() drop whatever the old session still sends.
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalMessages::service), session_,
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    session_.clear();
    held_.reset();
}

}  // namespace tervala::wayland
