#include "platform/linux/ProcessState.h"

#include <fstream>
#include <sstream>
#include <string>

namespace tervala::linuxdesktop {

bool ProcessState::isStopped(int pid) {
    if (pid <= 0) {
        return false;
    }
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream stat;
    stat << file.rdbuf();
    // "PID (COMMAND) STATE …": the command may hold spaces and parentheses, the state follows
    // the last closing one.
    const std::string line = stat.str();
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return false;
    }
    const char state = line[close + 2];
    return state == 'T' || state == 't';
}

}  // namespace tervala::linuxdesktop
