#include "platform/posix/ChildGroups.h"

#include <csignal>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace tervala::posix {

namespace {

// Read by the signal handler, so lock-free atomics only; 0 is a free slot.
std::array<std::atomic<pid_t>, ChildGroups::capacity> groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr std::array<int, 3> stoppingSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, stoppingSignals.size()> previousActions{};

// Kills the groups, then lets the signal do what it did before: the program's own handler, or
// the default, which ends the program once this handler returns.
void endGroupsAndPassOn(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (const auto& group : groups) {
        if (const pid_t id = group.load(); id > 0) {
            ::kill(-id, SIGKILL);
        }
    }
    for (std::size_t i = 0; i < stoppingSignals.size(); ++i) {
        if (stoppingSignals[i] != signal) {
            continue;
        }
        const struct sigaction& previous = previousActions[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL) {
            previous.sa_handler(signal);
        } else {
            ::sigaction(signal, &previous, nullptr);
            ::raise(signal);  // blocked until this handler returns, then it ends the program
        }
    }
    errno = savedErrno;
}

void installHandlers() {
    for (std::size_t i = 0; i < stoppingSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(stoppingSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        previousActions[i] = current;
        struct sigaction ours {};
        ours.sa_sigaction = endGroupsAndPassOn;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&ours.sa_mask);
        ::sigaction(stoppingSignals[i], &ours, nullptr);
    }
}

}  // namespace

bool ChildGroups::add(pid_t group) {
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    for (auto& slot : groups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group)) {
            return true;
        }
    }
    return false;
}

void ChildGroups::remove(pid_t group) {
    for (auto& slot : groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

}  // namespace tervala::posix
