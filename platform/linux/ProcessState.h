#pragma once

namespace tervala::linuxdesktop {

// What the kernel tells of another process through /proc.
class ProcessState {
public:
    // Whether the process is stopped, by a signal (T) or under a tracer (t); false when it cannot
    // be told, as for a process that is gone.
    static bool isStopped(int pid);
};

}  // namespace tervala::linuxdesktop
