// Recording a slot's shortcut by pressing it, and putting a slot back to its default.
#include "Tervala/settings/SettingsModel.h"

namespace tervala {

namespace {

// Command, Option and Control, as the desktop writes them: one of them makes a shortcut.
std::string shortcutModifiers(const DesktopConventions::Notation& notation) {
    return notation.name(Shortcut::command).shortName + " · " +
           notation.name(Shortcut::option).shortName + " · " +
           notation.name(Shortcut::control).shortName;
}

}  // namespace

std::string SettingsModel::slotTitle(Shortcut::Slot slot) {
    return slot == Shortcut::Slot::quick ? "빠른 번역" : "고품질 번역 (AI)";
}

Shortcut SettingsModel::shortcut(Shortcut::Slot slot) const {
    const auto found = shortcuts_.find(slot);
    return found == shortcuts_.end() ? Shortcut::defaultShortcut(slot, ports_.conventions)
                                     : found->second;
}

void SettingsModel::toggleRecording(Shortcut::Slot slot) {
    if (recordingSlot_ == slot) {
        cancelRecording();
        return;
    }
    cancelRecording();
    startRecording(slot);
}

void SettingsModel::cancelRecording() {
    if (!recordingSlot_) {
        return;
    }
    endMonitor();
    ports_.hotKeys.registerAll();
}

void SettingsModel::startRecording(Shortcut::Slot slot) {
    set(shortcutMessage_, std::optional<ShortcutMessage>());
    set(recordingSlot_, std::optional(slot));
    // A press of a current shortcut must reach the recorder, not start a translation.
    ports_.hotKeys.unregisterAll();
    const auto token = ports_.keyMonitors.addLocalMonitorForEvents(
        LocalKeyMonitors::keyDownMask,
        [alive = liveness_.watch()](const KeyEvent& event) -> std::optional<KeyEvent> {
            SettingsModel* model = alive.get();
            if (model == nullptr || !model->recordingSlot_) {
                return event;
            }
            model->recordKey(event, *model->recordingSlot_);
            return std::nullopt;
        });
    keyMonitor_ = token;
}

void SettingsModel::recordKey(const KeyEvent& event, Shortcut::Slot slot) {
    if (event.keyCode == escapeKeyCode) {
        cancelRecording();
        return;
    }
    const std::optional<Shortcut> candidate = Shortcut::fromEvent(event);
    if (!candidate) {
        refuse(slot,
               shortcutModifiers(ports_.conventions.notation) + " 중 하나를 누른 채로 누르십시오");
        return;
    }
    const std::string spoken = candidate->spokenString(ports_.conventions, ports_.inputSources);
    if (candidate->isReserved(ports_.conventions, ports_.inputSources)) {
        refuse(slot, spoken + " 키는 늘 쓰는 단축키라 쓸 수 없습니다");
        return;
    }
    for (const Shortcut::Slot other : Shortcut::allSlots) {
        if (other != slot && shortcut(other) == *candidate) {
            refuse(slot, spoken + " 키는 " + slotTitle(other) + "에 쓰고 있습니다");
            return;
        }
    }
    finishRecording(*candidate, slot);
}

void SettingsModel::refuse(Shortcut::Slot slot, std::string text) {
    set(shortcutMessage_, std::optional(ShortcutMessage{slot, std::move(text)}));
}

void SettingsModel::finishRecording(Shortcut newShortcut, Shortcut::Slot slot) {
    endMonitor();
    Shortcut::save(newShortcut, slot, ports_.defaults);
    ports_.hotKeys.registerAll();
    // Without the permission no slot can fall back to the tap, so `none` proves nothing.
    if (ports_.hotKeys.mode(slot) == HotKeyCenter::Mode::none &&
        ports_.permission.isProcessTrusted()) {
        refuse(slot, newShortcut.spokenString(ports_.conventions, ports_.inputSources) +
                         " 키는 쓸 수 없는 조합입니다. 다른 키를 고르십시오");
        Shortcut::save(shortcut(slot), slot, ports_.defaults);
        ports_.hotKeys.registerAll();
        return;
    }
    auto updated = shortcuts_;
    updated[slot] = newShortcut;
    set(shortcuts_, std::move(updated));
    set(shortcutMessage_, std::optional<ShortcutMessage>());
    changed();
}

void SettingsModel::endMonitor() {
    if (keyMonitor_) {
        ports_.keyMonitors.removeMonitor(*keyMonitor_);
    }
    keyMonitor_.reset();
    set(recordingSlot_, std::optional<Shortcut::Slot>());
}

void SettingsModel::resetShortcut(Shortcut::Slot slot) {
    cancelRecording();
    const Shortcut defaultShortcut = Shortcut::defaultShortcut(slot, ports_.conventions);
    for (const Shortcut::Slot other : Shortcut::allSlots) {
        if (other != slot && shortcut(other) == defaultShortcut) {
            refuse(slot, defaultShortcut.spokenString(ports_.conventions, ports_.inputSources) +
                             " 키는 다른 번역에 쓰고 있습니다");
            return;
        }
    }
    ports_.hotKeys.unregisterAll();
    finishRecording(defaultShortcut, slot);
}

}  // namespace tervala
