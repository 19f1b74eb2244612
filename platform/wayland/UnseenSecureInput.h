#pragma once

#include "platform/SecureEventInput.h"

namespace tervala::wayland {

// No Wayland client can see another's keyboard grab, so a password prompt holding the keyboard
// is never seen; a password field is still refused by its accessibility role.
class UnseenSecureInput final : public SecureEventInput {
public:
    bool isSecureEventInputEnabled() const override { return false; }
};

}  // namespace tervala::wayland
