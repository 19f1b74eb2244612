#pragma once

#include <optional>
#include <string>

namespace tervala {

// Whether the program opens by itself when the user logs in (the main-application service).
class LoginItemService {
public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginItemService() = default;

    virtual Status status() const = 0;
    // Each gives the system's error text when it refused, nothing when it succeeded.
    virtual std::optional<std::string> registerService() = 0;
    virtual std::optional<std::string> unregisterService() = 0;
};

}  // namespace tervala
