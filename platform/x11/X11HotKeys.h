#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/HotKeys.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventReader.h"
#include "support/EventLoop.h"
#include "support/Liveness.h"

namespace tervala::x11 {

// Global shortcuts as passive key grabs on the root window. Each combination is grabbed with
// every state of Caps Lock and Num Lock, which X11 otherwise counts as modifiers; a combination
// another client holds is refused as taken. A shortcut is grabbed at its key's place, as it was
// recorded, so it stays there whatever the layout; the layout only names it. A reader of its
// connection hands each press to the main loop once its key goes up: while it
// is down the server gives the keyboard to this program, and the application in front (GTK's,
// at least) reports no focused field.
class X11HotKeys final : public HotKeys {
public:
    X11HotKeys(EventLoop& loop, std::unique_ptr<X11Connection> connection);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    void installEventHandler(Handler handler) override;
    Registration registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                     EventHotKeyID id) override;
    Status unregisterEventHotKey(EventHotKeyRef ref) override;

    // The status for a key this keyboard cannot type.
    static constexpr Status noSuchKey = -50;

private:
    struct Grab {
        std::uint32_t keyCode = 0;
        unsigned int mask = 0;
        EventHotKeyID id;
        unsigned int x11KeyCode = 0;
    };

    // Under the connection's lock.
    Status grab(Grab& grab);
    void ungrab(const Grab& grab);
    // Main thread.
    void pressed(unsigned int x11KeyCode, unsigned int state);
    // The reader's thread.
    void handle(XEvent& event);

    EventLoop& loop_;
    std::unique_ptr<X11Connection> connection_;
    Handler handler_;
    std::map<std::uint64_t, Grab> grabs_;
    std::uint64_t nextRef_ = 1;
    // The grabbed keys held down, with the modifiers of their press: one press each, whatever
    // auto-repeat sends meanwhile.
    std::map<unsigned int, unsigned int> held_;
    Liveness<X11HotKeys> liveness_{*this};
    // Last, so that its thread ends before the rest goes.
    std::unique_ptr<X11EventReader> reader_;
};

}  // namespace tervala::x11
