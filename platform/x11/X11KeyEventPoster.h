#pragma once

#include <memory>

#include "platform/KeyEventPoster.h"
#include "platform/x11/X11Connection.h"

namespace tervala::x11 {

// Synthetic keys through the XTest extension, on the key at the place the core names (which
// key types a letter in the layout of the moment is the input sources' question). A key-down
// presses the event's modifiers first and its key-up lets them go, since XTest sends keys, not
// flags.
class X11KeyEventPoster final : public KeyEventPoster {
public:
    // Absent when the server has no XTest.
    static std::unique_ptr<X11KeyEventPoster> open(std::unique_ptr<X11Connection> connection);

    std::optional<KeyEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override;
    void postAtSessionTap(const KeyEvent& event) override;
    std::uint64_t hardwareModifierFlags() const override;

private:
    explicit X11KeyEventPoster(std::unique_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    void fake(unsigned int x11KeyCode, bool down);

    std::unique_ptr<X11Connection> connection_;
};

}  // namespace tervala::x11
