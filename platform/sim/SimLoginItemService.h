#pragma once

#include "platform/LoginItemService.h"

namespace tervala::sim {

// The login-item service with failures a test can inject: a refusal with its error text, or a
// registration that waits for the user's approval in System Settings.
class SimLoginItemService final : public LoginItemService {
public:
    Status status() const override { return currentStatus; }

    std::optional<std::string> registerService() override {
        ++registrations;
        if (registerError) {
            return registerError;
        }
        currentStatus = needsApproval ? Status::requiresApproval : Status::enabled;
        return std::nullopt;
    }

    std::optional<std::string> unregisterService() override {
        ++unregistrations;
        if (unregisterError) {
            return unregisterError;
        }
        currentStatus = Status::notRegistered;
        return std::nullopt;
    }

    Status currentStatus = Status::notRegistered;
    std::optional<std::string> registerError;
    std::optional<std::string> unregisterError;
    bool needsApproval = false;
    int registrations = 0;
    int unregistrations = 0;
};

}  // namespace tervala::sim
