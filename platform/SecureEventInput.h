#pragma once

namespace tervala {

// Whether some program has turned on secure event input (a password field has the focus).
class SecureEventInput {
public:
    virtual ~SecureEventInput() = default;
    virtual bool isSecureEventInputEnabled() const = 0;
};

}  // namespace tervala
