#pragma once

#include <memory>

#include "platform/SecureEventInput.h"
#include "platform/x11/X11Connection.h"

namespace tervala::x11 {

// Secure input on X11 is a client holding the keyboard grab, as a password prompt does: asked
// by trying the grab, which is let go at once when it succeeds. The program's own hot keys
// hold the keyboard only while their key is down, and a press counts once it is up again.
class X11SecureInput final : public SecureEventInput {
public:
    explicit X11SecureInput(std::unique_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    bool isSecureEventInputEnabled() const override;

private:
    std::unique_ptr<X11Connection> connection_;
};

}  // namespace tervala::x11
