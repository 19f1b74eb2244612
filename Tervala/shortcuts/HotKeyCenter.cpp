#include "Tervala/shortcuts/HotKeyCenter.h"

#include <algorithm>

#include "support/Logger.h"

namespace tervala {

std::string_view HotKeyCenter::rawValue(Mode mode) {
    switch (mode) {
        case Mode::carbon:
            return "carbon";
        case Mode::eventTap:
            return "eventTap";
        case Mode::none:
            break;
    }
    return "none";
}

HotKeyCenter::HotKeyCenter(HotKeys& hotKeys, EventTaps& eventTaps, Defaults& defaults,
                           EventLoop& loop, AccessibilityPermission& permission,
                           InputSources& inputSources, const DesktopConventions& conventions)
    : hotKeys_(hotKeys),
      eventTaps_(eventTaps),
      defaults_(defaults),
      loop_(loop),
      permission_(permission),
      inputSources_(inputSources),
      conventions_(conventions) {}

HotKeyCenter::~HotKeyCenter() {
    unregisterAll();
}

std::optional<std::string> HotKeyCenter::bindingLine(const Shortcut& shortcut,
                                                     Shortcut::Slot slot) const {
    return hotKeys_.bindingLine(shortcut.keyCode, shortcut.modifiers,
                                {signature, Shortcut::rawValue(slot)});
}

std::optional<std::string> HotKeyCenter::desktopNote(const Shortcut& shortcut,
                                                     Shortcut::Slot slot) const {
    return hotKeys_.desktopNote(shortcut.keyCode, shortcut.modifiers,
                                {signature, Shortcut::rawValue(slot)});
}

HotKeyCenter::Mode HotKeyCenter::mode(Shortcut::Slot slot) const {
    const auto found = modes_.find(slot);
    return found == modes_.end() ? Mode::none : found->second;
}

HotKeyCenter::Mode HotKeyCenter::registerShortcut(Shortcut shortcut, Shortcut::Slot slot) {
    // A combination must never collide with this slot's own earlier registration.
    unregister(slot);
    shortcuts_[slot] = shortcut;
    installCarbonHandlerIfNeeded();
    const auto registration = hotKeys_.registerEventHotKey(shortcut.keyCode, shortcut.modifiers,
                                                           {signature, Shortcut::rawValue(slot)});
    if (registration.status == 0 && registration.ref) {
        carbonRefs_[slot] = *registration.ref;
        modes_[slot] = Mode::carbon;
    } else {
        if (ensureTap()) {
            modes_[slot] = Mode::eventTap;
        } else {
            modes_.erase(slot);
            refused_.insert(slot);
        }
        appLog().log("Carbon hot key refused (%{public}d) → %{public}s", registration.status,
                     rawValue(mode(slot)));
    }
    appLog().log("shortcut %u %{public}s via %{public}s", Shortcut::rawValue(slot),
                 shortcut.displayString(conventions_, inputSources_), rawValue(mode(slot)));
    return mode(slot);
}

void HotKeyCenter::unregister(Shortcut::Slot slot) {
    if (const auto ref = carbonRefs_.find(slot); ref != carbonRefs_.end()) {
        hotKeys_.unregisterEventHotKey(ref->second);
        carbonRefs_.erase(ref);
    }
    // The shortcut stays remembered, so that regaining the permission can register it again.
    modes_[slot] = Mode::none;
    refused_.erase(slot);
    if (std::ranges::none_of(modes_,
                             [](const auto& entry) { return entry.second == Mode::eventTap; })) {
        removeTap();
    }
}

void HotKeyCenter::unregisterAll() {
    for (const auto slot : Shortcut::allSlots) {
        unregister(slot);
    }
}

void HotKeyCenter::registerAll() {
    for (const auto slot : Shortcut::allSlots) {
        registerShortcut(Shortcut::stored(slot, defaults_, conventions_), slot);
    }
}

void HotKeyCenter::permissionChanged(bool trusted) {
    if (trusted) {
        for (const auto slot : Shortcut::allSlots) {
            const auto shortcut = shortcuts_.find(slot);
            if (mode(slot) == Mode::none && shortcut != shortcuts_.end()) {
                registerShortcut(shortcut->second, slot);
            }
        }
        return;
    }
    for (auto& [slot, mode] : modes_) {
        if (mode == Mode::eventTap) {
            mode = Mode::none;
        }
    }
    removeTap();
}

void HotKeyCenter::installCarbonHandlerIfNeeded() {
    if (carbonHandlerInstalled_) {
        return;
    }
    hotKeys_.installEventHandler(
        [alive = liveness_.watch()](HotKeys::EventHotKeyID pressed) -> HotKeys::Status {
            if (HotKeyCenter* center = alive.get()) {
                center->handleHotKey(pressed);
            }
            return 0;
        });
    carbonHandlerInstalled_ = true;
}

void HotKeyCenter::handleHotKey(HotKeys::EventHotKeyID pressed) {
    if (isSuspended) {
        return;
    }
    // Presses are told apart by the id alone.
    if (const auto slot = Shortcut::slot(pressed.id)) {
        deliverLater(*slot);
    }
}

bool HotKeyCenter::ensureTap() {
    if (tap_) {
        return true;
    }
    if (!permission_.isProcessTrusted()) {
        return false;
    }
    // The center outlives its tap: the tap is invalidated before the center goes.
    const auto tap = eventTaps_.eventTapCreate(
        [this](std::uint32_t type, const KeyEvent& event) { return handleTap(type, event); });
    if (!tap) {
        appLog().error("event tap could not be created");
        return false;
    }
    const auto source = eventTaps_.createRunLoopSource(*tap);
    eventTaps_.addSource(source);
    eventTaps_.eventTapEnable(*tap, true);
    tap_ = tap;
    tapSource_ = source;
    return true;
}

void HotKeyCenter::removeTap() {
    if (tap_) {
        eventTaps_.eventTapEnable(*tap_, false);
        eventTaps_.invalidate(*tap_);
    }
    if (tapSource_) {
        eventTaps_.removeSource(*tapSource_);
    }
    tap_.reset();
    tapSource_.reset();
}

std::optional<KeyEvent> HotKeyCenter::handleTap(std::uint32_t type, const KeyEvent& event) {
    if (type == KeyEvent::tapDisabledByTimeout || type == KeyEvent::tapDisabledByUserInput) {
        if (tap_) {
            eventTaps_.eventTapEnable(*tap_, true);
        }
        return event;
    }
    if (type != KeyEvent::keyDown || isSuspended) {
        return event;
    }
    const auto slot = tapSlotMatching(event);
    if (!slot) {
        return event;
    }
    // A held shortcut fires once; its repeats are swallowed too, so the application never sees
    // the key.
    if (!event.isAutoRepeat) {
        deliverLater(*slot);
    }
    return std::nullopt;
}

std::optional<Shortcut::Slot> HotKeyCenter::tapSlotMatching(const KeyEvent& event) const {
    // Exact: Caps Lock and the device bits are dropped, an extra modifier prevents a match.
    const std::uint64_t modifiers = event.flags & EventFlags::modifierMask;
    for (const auto slot : Shortcut::allSlots) {
        if (mode(slot) != Mode::eventTap) {
            continue;
        }
        const auto shortcut = shortcuts_.find(slot);
        if (shortcut != shortcuts_.end() && shortcut->second.keyCode == event.keyCode &&
            shortcut->second.eventFlags() == modifiers) {
            return slot;
        }
    }
    return std::nullopt;
}

void HotKeyCenter::deliverLater(Shortcut::Slot slot) {
    loop_.post([alive = liveness_.watch(), slot] {
        HotKeyCenter* center = alive.get();
        if (center != nullptr && center->onPress) {
            center->onPress(slot);
        }
    });
}

}  // namespace tervala
