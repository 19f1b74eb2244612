#pragma once

#include <map>
#include <string>

#include "platform/HotKeys.h"
#include "platform/wayland/XkbKeymap.h"

namespace tervala::wayland {

// Hot keys where no client may grab a key (wlroots compositors): the compositor's own binding
// runs `tervala press quick|quality`, which reaches the running program over the session bus.
// Every combination is accepted, since only the compositor's configuration knows which are
// taken; the line to bind each one in it is given for the settings window.
class CommandHotKeys final : public HotKeys {
public:
    // How the line is written: as sway's configuration takes it, or as a combination and the
    // command for a desktop's keyboard settings.
    enum class Syntax { sway, plain };

    // program: the path the compositor's binding runs.
    CommandHotKeys(const XkbKeymap& keymap, std::string program, Syntax syntax)
        : keymap_(keymap), program_(std::move(program)), syntax_(syntax) {}

    void installEventHandler(Handler handler) override { handler_ = std::move(handler); }
    Registration registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                     EventHotKeyID id) override;
    Status unregisterEventHotKey(EventHotKeyRef ref) override;
    std::optional<std::string> bindingLine(std::uint32_t keyCode, std::uint32_t modifiers,
                                           EventHotKeyID id) const override;

    // A press of the registered hot key with this number came in; tells whether one is.
    bool press(std::uint32_t id);
    // The number a press command names ("quick" 1, "quality" 2), absent for another word.
    static std::optional<std::uint32_t> pressedNumber(const std::string& word);
    // The word a hot key number is pressed by, absent for another number.
    static std::optional<std::string> pressWord(std::uint32_t id);

private:
    const XkbKeymap& keymap_;
    std::string program_;
    Syntax syntax_;
    Handler handler_;
    std::map<EventHotKeyRef, EventHotKeyID> registered_;
    std::uint64_t nextRef_ = 1;
};

}  // namespace tervala::wayland
