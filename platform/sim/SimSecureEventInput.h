#pragma once

#include "platform/SecureEventInput.h"

namespace tervala::sim {

class SimSecureEventInput final : public SecureEventInput {
public:
    bool isSecureEventInputEnabled() const override { return enabled; }
    bool enabled = false;
};

}  // namespace tervala::sim
