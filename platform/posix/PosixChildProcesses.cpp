#include "platform/posix/PosixChildProcesses.h"

#include "platform/linux/UserAccount.h"
#include "platform/posix/ChildGroups.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace tervala::posix {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(Duration limit, Clock::time_point now = Clock::now()) {
    return limit >= Clock::time_point::max() - now ? Clock::time_point::max() : now + limit;
}

struct ChildState;

// A completion owed to the main loop once ready holds or the deadline passes.
struct Waiter {
    Clock::time_point deadline;
    bool (*ready)(const ChildState&);
    std::function<void(bool)> done;
};

// What the supervisor thread and the handles share; it outlives the supervisor when a handle
// is kept longer.
struct Hub {
    explicit Hub(EventLoop& loop) : loop(loop) {
        if (wakeFd < 0) {
            throw ChildProcessStartError(std::generic_category().message(errno));
        }
    }
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;
    ~Hub() { ::close(wakeFd); }

    // Makes the supervisor look again at its children, the waiters and the kill deadlines.
    // Called under the mutex; a wake not yet taken already covers every later change.
    void wake() {
        if (!wakePending) {
            wakePending = true;
            ::eventfd_write(wakeFd, 1);
        }
    }

    std::mutex mutex;  // the handles on the main loop and the supervisor thread meet here
    EventLoop& loop;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool stopped = false;      // the supervisor has gone; no wait can be met any more
    bool wakePending = false;  // written to wakeFd and not yet read back
    // When the supervisor's poll gives up by itself; a later deadline needs no wake.
    Clock::time_point pollsUntil = Clock::time_point::max();
};

// What one child's handle shares with the supervisor, under the hub's mutex.
struct ChildState {
    ChildState(std::shared_ptr<Hub> hub, pid_t pid, int openStreams)
        : hub(std::move(hub)), pid(pid), openStreams(openStreams) {}

    const std::shared_ptr<Hub> hub;
    const pid_t pid;
    ChildProcess::Output output;
    ChildProcess::Output error;
    int openStreams;
    // Known once the leader has exited. It is reaped only after its group has been ended, so
    // that the group's id cannot have been given to another process when it is signalled.
    std::optional<int> exitStatus;
    bool groupEnded = false;  // killed; nothing of it is signalled again
    bool reaped = false;
    std::vector<Waiter> waiters;
    std::optional<Clock::time_point> endGroupAt;  // the group's grace after the leader's exit
    std::optional<Clock::time_point> killAt;      // the grace after the terminate request
};

class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            throw ChildProcessStartError(std::generic_category().message(errno));
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    int read() const { return ends_[0]; }
    int write() const { return ends_[1]; }
    int takeRead() { return std::exchange(ends_[0], -1); }
    int takeWrite() { return std::exchange(ends_[1], -1); }
    void closeRead() { closeEnd(ends_[0]); }
    void closeWrite() { closeEnd(ends_[1]); }

private:
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            ::close(std::exchange(fd, -1));
        }
    }
    std::array<int, 2> ends_{-1, -1};
};

// Spawn's file actions and attributes, released however the start ends.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The descriptors the supervisor watches; -1 once one is done with.
struct ChildEnds {
    int output = -1;
    int error = -1;
    int input = -1;
    int exit = -1;  // a pidfd, readable once the child has exited
};

// The exit code, or the number of the signal that ended the leader, which stays a zombie.
void noteExit(ChildState& state) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(state.pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    state.exitStatus = info.si_status;
}

void reap(ChildState& state) {
    ChildGroups::remove(state.pid);
    int status = 0;
    while (::waitpid(state.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!state.exitStatus) {
        state.exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    state.reaped = true;
}

// What one supervisor turn owes the main loop. It is posted as one call once the lock is let
// go, so the loop wakes once for an end and an exit seen together and does not wait for the lock.
struct Completions {
    std::vector<std::function<void()>> calls;
    int releasedHolds = 0;

    void post(EventLoop& loop) {
        if (calls.empty()) {
            return;
        }
        loop.post([calls = std::move(calls)] {
            for (const auto& call : calls) {
                call();
            }
        });
        calls.clear();
        for (; releasedHolds > 0; --releasedHolds) {
            loop.endBackgroundWork();
        }
    }
};

// One child as the supervisor sees it: its ends, and the input still to write.
class WatchedChild {
public:
    enum Slot { outputSlot, errorSlot, inputSlot, exitSlot, slotCount };

    WatchedChild(std::shared_ptr<ChildState> state, ChildEnds ends, std::string input,
                 std::size_t written, std::size_t outputLimit, Duration exitGrace)
        : state_(std::move(state)),
          input_(std::move(input)),
          written_(written),
          outputLimit_(outputLimit),
          exitGrace_(exitGrace) {
        ends_[outputSlot] = {ends.output, POLLIN, 0};
        ends_[errorSlot] = {ends.error, POLLIN, 0};
        ends_[inputSlot] = {ends.input, POLLOUT, 0};
        ends_[exitSlot] = {ends.exit, POLLIN, 0};
    }
    WatchedChild(const WatchedChild&) = delete;
    WatchedChild& operator=(const WatchedChild&) = delete;
    ~WatchedChild() { closeAll(); }

    std::array<pollfd, slotCount>& ends() { return ends_; }

    void serveReadyEnds(Clock::time_point now, std::vector<char>& buffer) {
        if (isReady(outputSlot)) {
            drain(outputSlot, state_->output, buffer);
        }
        if (isReady(errorSlot)) {
            drain(errorSlot, state_->error, buffer);
        }
        if (isReady(inputSlot)) {
            feed();
        }
        if (isReady(exitSlot)) {
            noteExit(*state_);
            close(exitSlot);
            state_->endGroupAt = deadlineAfter(exitGrace_, now);
        }
    }

    // The hold on the loop goes with the child's last waiter.
    void settleWaiters(Clock::time_point now, Completions& due) {
        const bool waited = !state_->waiters.empty();
        std::erase_if(state_->waiters, [&](Waiter& waiter) {
            const bool met = waiter.ready(*state_);
            if (!met && now < waiter.deadline && !state_->hub->stopped) {
                return false;
            }
            due.calls.emplace_back([done = std::move(waiter.done), met] { done(met); });
            return true;
        });
        if (waited && state_->waiters.empty()) {
            ++due.releasedHolds;
        }
    }

    // What the group started goes with it, once the leader has exited and the group's grace
    // has passed, or once the terminate request's grace has. What still held an output has
    // been killed, so what the outputs gave is taken as it stands. The leader is reaped last.
    void endGroupWhenDue(Clock::time_point now) {
        const bool due = (state_->endGroupAt && now >= *state_->endGroupAt) ||
                         (state_->killAt && now >= *state_->killAt);
        if (due && !state_->groupEnded) {
            ::kill(-state_->pid, SIGKILL);
            state_->groupEnded = true;
        }
        if (state_->groupEnded && state_->exitStatus && !state_->reaped) {
            takeRest(outputSlot, state_->output);
            takeRest(errorSlot, state_->error);
            closeAll();
            reap(*state_);
        }
    }

    // Once reaped every end is closed, so no waiter can still be pending.
    bool isDone() const { return state_->reaped; }

    std::optional<Clock::time_point> nextDeadline() const {
        std::optional<Clock::time_point> next;
        for (const auto& deadline : {state_->killAt, state_->endGroupAt}) {
            if (deadline && !state_->groupEnded) {
                next = std::min(next.value_or(*deadline), *deadline);
            }
        }
        for (const Waiter& waiter : state_->waiters) {
            next = std::min(next.value_or(waiter.deadline), waiter.deadline);
        }
        return next;
    }

    // Nothing the child started is left.
    void abandon(Completions& due) {
        if (!state_->groupEnded) {
            ::kill(-state_->pid, SIGKILL);
            state_->groupEnded = true;
        }
        closeAll();
        if (!state_->reaped) {
            reap(*state_);
        }
        settleWaiters(Clock::now(), due);
    }

private:
    bool isReady(Slot slot) const { return ends_[slot].fd >= 0 && ends_[slot].revents != 0; }

    // The outputs do not block, so a read that finds nothing gives nothing.
    bool drain(Slot slot, ChildProcess::Output& output, std::vector<char>& buffer) {
        const ssize_t count = ::read(ends_[slot].fd, buffer.data(), buffer.size());
        if (count > 0) {
            const std::size_t room = outputLimit_ - std::min(outputLimit_, output.bytes.size());
            const auto given = static_cast<std::size_t>(count);
            output.bytes.append(buffer.data(), std::min(room, given));
            output.truncated = output.truncated || given > room;
            return true;
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            closeOutput(slot);
        }
        return false;
    }

    // What is still in the pipe, then the end.
    void takeRest(Slot slot, ChildProcess::Output& output) {
        std::vector<char> buffer(std::size_t{64} * 1024);
        while (ends_[slot].fd >= 0 && drain(slot, output, buffer)) {
        }
        closeOutput(slot);
    }

    void closeOutput(Slot slot) {
        if (ends_[slot].fd >= 0) {
            close(slot);
            --state_->openStreams;
        }
    }

    void feed() {
        const ssize_t count =
            ::write(ends_[inputSlot].fd, input_.data() + written_, input_.size() - written_);
        if (count >= 0) {
            written_ += static_cast<std::size_t>(count);
        }
        if (written_ == input_.size() || (count < 0 && errno != EINTR && errno != EAGAIN)) {
            close(inputSlot);
        }
    }

    void close(Slot slot) {
        if (ends_[slot].fd >= 0) {
            ::close(std::exchange(ends_[slot].fd, -1));
        }
    }

    void closeAll() {
        for (int slot = outputSlot; slot < slotCount; ++slot) {
            close(static_cast<Slot>(slot));
        }
    }

    std::shared_ptr<ChildState> state_;
    std::array<pollfd, slotCount> ends_;
    std::string input_;
    std::size_t written_;
    std::size_t outputLimit_;
    Duration exitGrace_;
};

// Holds back SIGINT, SIGTERM and SIGHUP on this thread while it lives: from a start until the
// new group is known to ChildGroups, so that a signal in between cannot leave the child behind.
class StoppingSignalsHeld {
public:
    StoppingSignalsHeld() {
        sigset_t stopping;
        sigemptyset(&stopping);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&stopping, signal);
        }
        pthread_sigmask(SIG_BLOCK, &stopping, &previous_);
    }
    StoppingSignalsHeld(const StoppingSignalsHeld&) = delete;
    StoppingSignalsHeld& operator=(const StoppingSignalsHeld&) = delete;
    ~StoppingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_{};
};

int millisecondsUntil(std::optional<Clock::time_point> next) {
    if (!next) {
        return -1;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

// One thread for every child: one poll over all their ends and the hub's eventfd.
class PosixChildProcesses::Supervisor {
public:
    // The thread starts with the stopping signals held back and keeps them so, so that they
    // reach a thread that can hold them back while it starts a child.
    explicit Supervisor(EventLoop& loop) : hub_(std::make_shared<Hub>(loop)) {
        try {
            const StoppingSignalsHeld held;
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            throw ChildProcessStartError(error.what());
        }
    }
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;
    ~Supervisor() {
        {
            std::lock_guard lock(hub_->mutex);
            hub_->stopped = true;
            hub_->wake();
        }
        thread_.join();
    }

    const std::shared_ptr<Hub>& hub() const { return hub_; }

    void watch(std::unique_ptr<WatchedChild> child) {
        std::lock_guard lock(hub_->mutex);
        children_.push_back(std::move(child));
        hub_->wake();
    }

private:
    void run() {
        blockPipeSignal();
        std::unique_lock lock(hub_->mutex);
        while (!hub_->stopped) {
            const Clock::time_point now = Clock::now();
            std::optional<Clock::time_point> next;
            for (const auto& child : children_) {
                child->serveReadyEnds(now, buffer_);
                child->endGroupWhenDue(now);
                child->settleWaiters(now, completions_);
                if (auto deadline = child->nextDeadline()) {
                    next = std::min(next.value_or(*deadline), *deadline);
                }
            }
            std::erase_if(children_, [](const auto& child) { return child->isDone(); });
            hub_->pollsUntil = next.value_or(Clock::time_point::max());
            waitForAnyEnd(lock, millisecondsUntil(next));
        }
        for (const auto& child : children_) {
            child->abandon(completions_);
        }
        children_.clear();
        completions_.post(hub_->loop);
    }

    // A child that has already gone makes the write fail with EPIPE; its SIGPIPE stays pending
    // on this thread, blocked, instead of ending the program.
    static void blockPipeSignal() {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    }

    // Children added while the lock is let go come after the polled ones and are seen next
    // round. A failed poll leaves no stale readiness behind, so no read can block.
    void waitForAnyEnd(std::unique_lock<std::mutex>& lock, int timeout) {
        polled_.clear();
        const std::size_t polledChildren = children_.size();
        for (const auto& child : children_) {
            std::copy_if(child->ends().begin(), child->ends().end(), std::back_inserter(polled_),
                         [](const pollfd& end) { return end.fd >= 0; });
        }
        polled_.push_back({hub_->wakeFd, POLLIN, 0});
        lock.unlock();
        completions_.post(hub_->loop);
        const bool failed = ::poll(polled_.data(), polled_.size(), timeout) < 0;
        lock.lock();
        auto next = polled_.begin();
        for (std::size_t i = 0; i < polledChildren; ++i) {
            for (pollfd& end : children_[i]->ends()) {
                end.revents = 0;
                if (end.fd >= 0 && !failed) {
                    end.revents = (next++)->revents;
                }
            }
        }
        if (!failed && polled_.back().revents != 0) {
            eventfd_t ignored;
            ::eventfd_read(hub_->wakeFd, &ignored);
            hub_->wakePending = false;
        }
    }

    std::shared_ptr<Hub> hub_;
    std::vector<std::unique_ptr<WatchedChild>> children_;
    std::vector<pollfd> polled_;
    Completions completions_;
    std::vector<char> buffer_ = std::vector<char>(std::size_t{64} * 1024);
    std::thread thread_;
};

namespace {

class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(std::shared_ptr<ChildState> state, Duration killGrace)
        : state_(std::move(state)), killGrace_(killGrace) {}

    void whenOutputsClosed(Duration limit, std::function<void(bool)> done) override {
        waitThenPost(
            limit, [](const ChildState& state) { return state.openStreams == 0; }, std::move(done));
    }

    void whenExited(Duration limit, std::function<void(std::optional<int>)> done) override {
        auto state = state_;
        waitThenPost(
            limit, [](const ChildState& s) { return s.exitStatus.has_value(); },
            [done = std::move(done), state](bool exited) {
                std::optional<int> status;
                if (exited) {
                    std::lock_guard lock(state->hub->mutex);
                    status = state->exitStatus;
                }
                done(status);
            });
    }

    // The leader is not reaped before its group has been ended, so the group's id cannot have
    // been given to another process.
    void terminate() override {
        std::lock_guard lock(state_->hub->mutex);
        if (state_->groupEnded) {
            return;
        }
        ::kill(-state_->pid, SIGTERM);
        if (!state_->killAt) {
            state_->killAt = deadlineAfter(killGrace_);
            state_->hub->wake();
        }
    }

    Output standardOutput() const override {
        std::lock_guard lock(state_->hub->mutex);
        return state_->output;
    }
    Output standardError() const override {
        std::lock_guard lock(state_->hub->mutex);
        return state_->error;
    }

private:
    // The supervisor keeps the deadline on real time and calls back on the main loop. The
    // loop is held while a wait is pending, so that a loop running until idle waits for it.
    void waitThenPost(Duration limit, bool (*ready)(const ChildState&),
                      std::function<void(bool)> done) {
        Hub& hub = *state_->hub;
        std::lock_guard lock(hub.mutex);
        if (ready(*state_) || hub.stopped) {
            hub.loop.post([done = std::move(done), met = ready(*state_)] { done(met); });
            return;
        }
        if (state_->waiters.empty()) {
            hub.loop.beginBackgroundWork();
        }
        const Clock::time_point deadline = deadlineAfter(limit);
        state_->waiters.push_back({deadline, ready, std::move(done)});
        // Whatever meets the wait happens on the supervisor's turn, which settles the waiters.
        if (deadline < hub.pollsUntil) {
            hub.wake();
        }
    }

    std::shared_ptr<ChildState> state_;
    Duration killGrace_;
};

// A child started but not handed over is killed and reaped rather than left behind.
[[noreturn]] void abandon(pid_t pid, const std::string& reason) {
    ::kill(-pid, SIGKILL);
    ChildGroups::remove(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw ChildProcessStartError(reason);
}

// As much of the input as the pipe takes, written before the child starts: this end still holds
// the reader, so the write cannot raise SIGPIPE, and a short input needs no turn of the supervisor.
std::size_t prefill(Pipe& input, const std::string& text) {
    ::fcntl(input.write(), F_SETFL, O_NONBLOCK);
    const ssize_t count = ::write(input.write(), text.data(), text.size());
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The "name=value" entries, each ended by a NUL, in one block.
std::string environmentBlock(const Environment& environment) {
    std::size_t size = 0;
    for (const auto& [name, value] : environment) {
        size += name.size() + value.size() + 2;
    }
    std::string block;
    block.reserve(size);
    for (const auto& [name, value] : environment) {
        block.append(name).append(1, '=').append(value).append(1, '\0');
    }
    return block;
}

// The C list over texts that outlive it; spawn does not write through it.
std::vector<char*> pointers(const std::string& first, const std::vector<std::string>& rest) {
    std::vector<char*> list;
    list.reserve(rest.size() + 2);
    list.push_back(const_cast<char*>(first.c_str()));
    for (const std::string& text : rest) {
        list.push_back(const_cast<char*>(text.c_str()));
    }
    list.push_back(nullptr);
    return list;
}

std::vector<char*> entryPointers(std::string& block) {
    std::vector<char*> list;
    for (std::size_t at = 0; at < block.size(); at = block.find('\0', at) + 1) {
        list.push_back(block.data() + at);
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::unique_ptr<ChildProcess> PosixChildProcesses::start(const ChildProcessCommand& command) {
    Supervisor& watcher = supervisor();
    const std::shared_ptr<Hub>& hub = watcher.hub();
    Pipe input, output, error;
    SpawnSetup setup;
    if (command.standardInput) {
        posix_spawn_file_actions_adddup2(&setup.actions, input.read(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&setup.actions, output.write(), STDOUT_FILENO);
    if (command.captureStandardError) {
        posix_spawn_file_actions_adddup2(&setup.actions, error.write(), STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (!command.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, command.workingDirectory.c_str());
    }
    // Nothing this program holds open reaches the tool, whoever opened it and how.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    // The child starts with default signal handling, whatever this program blocks or ignores.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    // A session of its own: the child leads a new group and has no controlling terminal, so it
    // can neither stop on the user's terminal nor read from it or write to it.
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::vector<char*> argv = pointers(command.executable, command.arguments);
    std::string environment = environmentBlock(command.environment);
    std::vector<char*> envp = entryPointers(environment);

    pid_t pid = 0;
    const std::size_t written = command.standardInput ? prefill(input, *command.standardInput) : 0;
    const StoppingSignalsHeld held;
    const int failure = posix_spawn(&pid, command.executable.c_str(), &setup.actions,
                                    &setup.attributes, argv.data(), envp.data());
    if (failure != 0) {
        throw ChildProcessStartError(std::generic_category().message(failure));
    }
    if (!ChildGroups::add(pid)) {
        abandon(pid, "too many tools are running");
    }
    // Only the child holds the other ends now, so the readers see the end when it closes them.
    input.closeRead();
    output.closeWrite();
    error.closeWrite();

    auto state = std::make_shared<ChildState>(hub, pid, command.captureStandardError ? 2 : 1);
    ChildEnds ends;
    // Through syscall: not every C library we build with declares pidfd_open usably.
    ends.exit = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ends.exit < 0) {
        abandon(pid, std::generic_category().message(errno));
    }
    ends.output = output.takeRead();
    ::fcntl(ends.output, F_SETFL, O_NONBLOCK);
    if (command.captureStandardError) {
        ends.error = error.takeRead();
        ::fcntl(ends.error, F_SETFL, O_NONBLOCK);
    }
    if (command.standardInput && written < command.standardInput->size()) {
        ends.input = input.takeWrite();
    }
    watcher.watch(std::make_unique<WatchedChild>(state, ends, command.standardInput.value_or(""),
                                                 written, command.outputLimit, exitGrace_));
    return std::make_unique<PosixChildProcess>(state, killGrace_);
}

PosixChildProcesses::PosixChildProcesses(EventLoop& loop, Duration killGrace, Duration exitGrace)
    : loop_(loop), killGrace_(killGrace), exitGrace_(exitGrace) {}

PosixChildProcesses::~PosixChildProcesses() = default;

// Started on first use, so a program that never runs a tool has no extra thread.
PosixChildProcesses::Supervisor& PosixChildProcesses::supervisor() {
    if (!supervisor_) {
        supervisor_ = std::make_unique<Supervisor>(loop_);
    }
    return *supervisor_;
}

Environment PosixChildProcesses::processEnvironment() const {
    Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            environment.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

std::optional<std::string> PosixChildProcesses::loginShell() const {
    if (::access("/bin/zsh", X_OK) == 0) {
        return "/bin/zsh";
    }
    if (auto account = linuxdesktop::UserAccount::current(); account && !account->shell.empty()) {
        return account->shell;
    }
    return std::nullopt;
}

}  // namespace tervala::posix
