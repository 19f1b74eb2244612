#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "Tervala/shortcuts/Shortcut.h"
#include "platform/AccessibilityPermission.h"
#include "platform/DesktopConventions.h"
#include "platform/EventTaps.h"
#include "platform/HotKeys.h"
#include "platform/InputSources.h"
#include "platform/KeyEvent.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"
#include "support/Liveness.h"

namespace tervala {

// Makes the two global shortcuts known to the system and brings their presses back: a Carbon
// hot key where the system grants one, else a keyboard event tap that matches key-downs itself.
// Every press reaches `onPress` later on the main loop, never inside the system's callback.
class HotKeyCenter {
public:
    enum class Mode { carbon, eventTap, none };
    static std::string_view rawValue(Mode mode);

    // The hot-key signature 'TVL1'.
    static constexpr std::uint32_t signature = 0x54564C31;

    HotKeyCenter(HotKeys& hotKeys, EventTaps& eventTaps, Defaults& defaults, EventLoop& loop,
                 AccessibilityPermission& permission, InputSources& inputSources,
                 const DesktopConventions& conventions);
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    std::function<void(Shortcut::Slot)> onPress;
    // While set, both paths ignore presses and the tap lets every event through.
    bool isSuspended = false;

    // `register` is a reserved word in C++.
    Mode registerShortcut(Shortcut shortcut, Shortcut::Slot slot);
    void unregister(Shortcut::Slot slot);
    void unregisterAll();
    void registerAll();
    void permissionChanged(bool trusted);

    // A slot without an entry counts as `none`.
    Mode mode(Shortcut::Slot slot) const;
    const std::map<Shortcut::Slot, Mode>& modes() const { return modes_; }
    const std::map<Shortcut::Slot, Shortcut>& shortcuts() const { return shortcuts_; }
    // The slot's last registration got neither a hot key nor the tap: its shortcut does nothing
    // until it is changed or the system lets it go.
    bool isRefused(Shortcut::Slot slot) const { return refused_.contains(slot); }
    // Where the desktop binds keys itself, the line the user adds to its configuration for a
    // shortcut of the slot.
    std::optional<std::string> bindingLine(const Shortcut& shortcut, Shortcut::Slot slot) const;
    // What the desktop says it made of the slot's shortcut, where it binds keys itself.
    std::optional<std::string> desktopNote(const Shortcut& shortcut, Shortcut::Slot slot) const;
    bool hasTap() const { return tap_.has_value(); }

    // The body of the tap's callback: the event to pass on, or nothing to swallow it. It runs for
    // every key-down of the session, so it only looks up and compares.
    std::optional<KeyEvent> handleTap(std::uint32_t type, const KeyEvent& event);

private:
    void installCarbonHandlerIfNeeded();
    void handleHotKey(HotKeys::EventHotKeyID pressed);
    bool ensureTap();
    void removeTap();
    std::optional<Shortcut::Slot> tapSlotMatching(const KeyEvent& event) const;
    void deliverLater(Shortcut::Slot slot);

    HotKeys& hotKeys_;
    EventTaps& eventTaps_;
    Defaults& defaults_;
    EventLoop& loop_;
    AccessibilityPermission& permission_;
    InputSources& inputSources_;
    const DesktopConventions& conventions_;

    std::map<Shortcut::Slot, Shortcut> shortcuts_;
    std::map<Shortcut::Slot, Mode> modes_;
    std::set<Shortcut::Slot> refused_;
    std::map<Shortcut::Slot, HotKeys::EventHotKeyRef> carbonRefs_;
    bool carbonHandlerInstalled_ = false;
    std::optional<EventTaps::TapRef> tap_;
    std::optional<EventTaps::RunLoopSourceRef> tapSource_;
    // The Carbon handler is never removed and posted presses may outlive the center; both check
    // this first.
    Liveness<HotKeyCenter> liveness_{*this};
};

}  // namespace tervala
