#include "platform/linux/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

namespace tervala::linuxdesktop {

std::optional<UserAccount> UserAccount::current() {
    passwd entry{};
    passwd* user = nullptr;
    std::array<char, 16384> buffer{};
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user) {
        return std::nullopt;
    }
    return UserAccount{user->pw_dir ? user->pw_dir : "", user->pw_shell ? user->pw_shell : ""};
}

}  // namespace tervala::linuxdesktop
