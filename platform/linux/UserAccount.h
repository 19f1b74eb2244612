#pragma once

#include <optional>
#include <string>

namespace tervala::linuxdesktop {

// This user's entry in the user database.
struct UserAccount {
    std::string homeDirectory;
    std::string shell;

    // Read with the reentrant lookup, since child processes are supervised on other threads.
    static std::optional<UserAccount> current();
};

}  // namespace tervala::linuxdesktop
