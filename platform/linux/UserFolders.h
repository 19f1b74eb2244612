#pragma once

#include <string>

namespace tervala::linuxdesktop {

// Where this user's folders are, worked out once for every file the program keeps.
struct UserFolders {
    // $HOME when it is an absolute path, else the user database's home folder, else "/".
    static std::string home();
    // The folder an XDG variable names, or fallback when it is unset or relative, as the XDG
    // rules say.
    static std::string xdg(const char* variable, const std::string& fallback);
};

}  // namespace tervala::linuxdesktop
