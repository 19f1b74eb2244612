#pragma once

#include <sys/types.h>

namespace tervala::posix {

// The process groups of the tools this program is running. When the program is stopped by
// SIGINT, SIGTERM or SIGHUP, every one of them is killed before the signal takes its course,
// since a tool in a session of its own gets none of the terminal's signals. A signal that the
// program ignored when the first group was added stays ignored.
class ChildGroups {
public:
    // How many tools may run at once.
    static constexpr int capacity = 64;

    // False when capacity groups are running already.
    static bool add(pid_t group);
    static void remove(pid_t group);
};

}  // namespace tervala::posix
