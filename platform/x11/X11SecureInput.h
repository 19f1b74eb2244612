#pragma once

#include <functional>
#include <memory>

#include "platform/SecureEventInput.h"
#include "platform/x11/X11Connection.h"

namespace tervala::x11 {

// Secure input on X11 is a client holding the keyboard grab, as a password prompt does: asked
// by trying the grab, which is let go at once when it succeeds. While one of the program's own
// hot keys is held the server has given the keyboard to the program itself (`ownGrabActive`
// says so), and an active grab excludes every other, so no other client can hold it then.
class X11SecureInput final : public SecureEventInput {
public:
    X11SecureInput(std::unique_ptr<X11Connection> connection, std::function<bool()> ownGrabActive)
        : connection_(std::move(connection)), ownGrabActive_(std::move(ownGrabActive)) {}

    bool isSecureEventInputEnabled() const override;

private:
    std::unique_ptr<X11Connection> connection_;
    std::function<bool()> ownGrabActive_;
};

}  // namespace tervala::x11
