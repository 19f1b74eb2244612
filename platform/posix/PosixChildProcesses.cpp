#include "platform/posix/PosixChildProcesses.h"

#include "platform/posix/UserAccount.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace tervala {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(Duration limit) {
    const Clock::time_point now = Clock::now();
    return limit >= Clock::time_point::max() - now ? Clock::time_point::max() : now + limit;
}

struct ChildState;

// A completion owed to the main loop once ready holds or the deadline passes.
struct Waiter {
    Clock::time_point deadline;
    bool (*ready)(const ChildState&);
    std::function<void(bool)> done;
};

// What the supervisor thread of one child shares with its handle.
struct ChildState {
    ChildState(EventLoop& loop, pid_t pid, int openStreams)
        : loop(loop), pid(pid), openStreams(openStreams) {
        if (wakeFd < 0) {
            throw ChildProcessStartError(std::generic_category().message(errno));
        }
    }
    ChildState(const ChildState&) = delete;
    ChildState& operator=(const ChildState&) = delete;
    ~ChildState() { ::close(wakeFd); }

    // Makes the supervisor look again at the waiters and the kill deadline.
    void wake() const { ::eventfd_write(wakeFd, 1); }

    std::mutex mutex;  // the handle on the main loop and the supervisor thread meet here
    EventLoop& loop;
    const pid_t pid;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ChildProcess::Output output;
    ChildProcess::Output error;
    int openStreams;
    std::optional<int> exitStatus;
    std::vector<Waiter> waiters;
    std::optional<Clock::time_point> killAt;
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

// One thread per child: drains both outputs, writes the input, reaps the child, keeps the
// deadlines of the waits and the kill, and posts each completion to the main loop.
class Supervisor {
public:
    Supervisor(std::shared_ptr<ChildState> state, ChildEnds ends, std::string input,
               std::size_t outputLimit)
        : state_(std::move(state)), input_(std::move(input)), outputLimit_(outputLimit) {
        watched_[outputSlot] = {ends.output, POLLIN, 0};
        watched_[errorSlot] = {ends.error, POLLIN, 0};
        watched_[inputSlot] = {ends.input, POLLOUT, 0};
        watched_[exitSlot] = {ends.exit, POLLIN, 0};
        watched_[wakeSlot] = {state_->wakeFd, POLLIN, 0};
    }
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;
    ~Supervisor() {
        for (int slot = outputSlot; slot < wakeSlot; ++slot) {
            close(static_cast<Slot>(slot));
        }
    }

    void run() {
        blockPipeSignal();
        std::unique_lock lock(state_->mutex);
        for (;;) {
            serveReadyEnds();
            settleWaiters();
            killWhenGraceHasPassed();
            if (isDone()) {
                return;
            }
            const int timeout = millisecondsToNextDeadline();
            lock.unlock();
            waitForAnyEnd(timeout);
            lock.lock();
        }
    }

private:
    enum Slot { outputSlot, errorSlot, inputSlot, exitSlot, wakeSlot, slotCount };

    // A child that has already gone makes the write fail with EPIPE; its SIGPIPE stays pending
    // on this thread, blocked, and dies with it instead of ending the program.
    static void blockPipeSignal() {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    }

    // A failed poll leaves no stale readiness behind, so no read can block.
    void waitForAnyEnd(int timeout) {
        if (::poll(watched_.data(), watched_.size(), timeout) < 0) {
            for (pollfd& watched : watched_) {
                watched.revents = 0;
            }
        }
    }

    bool isReady(Slot slot) const { return watched_[slot].fd >= 0 && watched_[slot].revents != 0; }

    void serveReadyEnds() {
        if (isReady(outputSlot)) {
            drain(outputSlot, state_->output);
        }
        if (isReady(errorSlot)) {
            drain(errorSlot, state_->error);
        }
        if (isReady(inputSlot)) {
            feed();
        }
        if (isReady(exitSlot)) {
            reap();
        }
        if (isReady(wakeSlot)) {
            eventfd_t ignored;
            ::eventfd_read(state_->wakeFd, &ignored);
        }
    }

    void drain(Slot slot, ChildProcess::Output& output) {
        const ssize_t count = ::read(watched_[slot].fd, buffer_.data(), buffer_.size());
        if (count > 0) {
            const std::size_t room = outputLimit_ - std::min(outputLimit_, output.bytes.size());
            const auto given = static_cast<std::size_t>(count);
            output.bytes.append(buffer_.data(), std::min(room, given));
            output.truncated = output.truncated || given > room;
        } else if (count == 0 || errno != EINTR) {
            close(slot);
            --state_->openStreams;
        }
    }

    void feed() {
        const ssize_t count =
            ::write(watched_[inputSlot].fd, input_.data() + written_, input_.size() - written_);
        if (count >= 0) {
            written_ += static_cast<std::size_t>(count);
        }
        if (written_ == input_.size() || (count < 0 && errno != EINTR && errno != EAGAIN)) {
            close(inputSlot);
        }
    }

    // Reaping under the lock keeps terminate() from signalling a pid that was given away.
    void reap() {
        int status = 0;
        while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
        }
        state_->exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
        close(exitSlot);
    }

    void close(Slot slot) {
        if (watched_[slot].fd >= 0) {
            ::close(std::exchange(watched_[slot].fd, -1));
        }
    }

    // Each completion is posted once, then its hold on the loop is let go.
    void settleWaiters() {
        const Clock::time_point now = Clock::now();
        std::erase_if(state_->waiters, [&](Waiter& waiter) {
            const bool met = waiter.ready(*state_);
            if (!met && now < waiter.deadline) {
                return false;
            }
            state_->loop.post([done = std::move(waiter.done), met] { done(met); });
            state_->loop.endBackgroundWork();
            return true;
        });
    }

    void killWhenGraceHasPassed() {
        if (state_->killAt && !state_->exitStatus && Clock::now() >= *state_->killAt) {
            ::kill(-state_->pid, SIGKILL);
            state_->killAt.reset();
        }
    }

    // With every end closed the child is reaped, so no waiter can still be pending.
    bool isDone() const {
        return std::all_of(watched_.begin(), watched_.begin() + wakeSlot,
                           [](const pollfd& watched) { return watched.fd < 0; });
    }

    int millisecondsToNextDeadline() const {
        std::optional<Clock::time_point> next;
        if (state_->killAt && !state_->exitStatus) {
            next = state_->killAt;
        }
        for (const Waiter& waiter : state_->waiters) {
            next = std::min(next.value_or(waiter.deadline), waiter.deadline);
        }
        if (!next) {
            return -1;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
    }

    std::shared_ptr<ChildState> state_;
    std::array<pollfd, slotCount> watched_{};
    // On the heap: stack pages of a new thread are faulted in afresh on every run.
    std::vector<char> buffer_ = std::vector<char>(std::size_t{64} * 1024);
    std::string input_;
    std::size_t written_ = 0;
    std::size_t outputLimit_;
};

class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(std::shared_ptr<ChildState> state, Duration killGrace)
        : state_(std::move(state)), killGrace_(killGrace) {}

    void whenOutputsClosed(Duration limit, std::function<void(bool)> done) override {
        waitThenPost(
            limit, [](const ChildState& state) { return state.openStreams == 0; },
            [done](bool closed) { done(closed); });
    }

    void whenExited(Duration limit, std::function<void(std::optional<int>)> done) override {
        auto state = state_;
        waitThenPost(
            limit, [](const ChildState& s) { return s.exitStatus.has_value(); },
            [done, state](bool exited) {
                std::optional<int> status;
                if (exited) {
                    std::lock_guard lock(state->mutex);
                    status = state->exitStatus;
                }
                done(status);
            });
    }

    // The group is signalled only while its leader is unreaped, so its id cannot have been
    // given to another process.
    void terminate() override {
        std::lock_guard lock(state_->mutex);
        if (state_->exitStatus) {
            return;
        }
        ::kill(-state_->pid, SIGTERM);
        if (!state_->killAt) {
            state_->killAt = deadlineAfter(killGrace_);
            state_->wake();
        }
    }

    Output standardOutput() const override {
        std::lock_guard lock(state_->mutex);
        return state_->output;
    }
    Output standardError() const override {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }

private:
    // The supervisor keeps the deadline on real time and calls back on the main loop. The
    // loop is told of the work so that a loop running until idle waits for the answer.
    void waitThenPost(Duration limit, bool (*ready)(const ChildState&),
                      std::function<void(bool)> done) {
        std::lock_guard lock(state_->mutex);
        if (ready(*state_)) {
            state_->loop.post([done] { done(true); });
            return;
        }
        state_->loop.beginBackgroundWork();
        state_->waiters.push_back({deadlineAfter(limit), ready, std::move(done)});
        state_->wake();
    }

    std::shared_ptr<ChildState> state_;
    Duration killGrace_;
};

// A child started but not handed over is killed and reaped rather than left behind.
[[noreturn]] void abandon(pid_t pid, const std::string& reason) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw ChildProcessStartError(reason);
}

std::vector<std::string> environmentEntries(const Environment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [name, value] : environment) {
        entries.push_back(name);
        entries.back().append("=").append(value);
    }
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::unique_ptr<ChildProcess> PosixChildProcesses::start(const ChildProcessSpec& command) {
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
    // The child starts with default signal handling, whatever this program blocks or ignores.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argumentTexts = {command.executable};
    argumentTexts.insert(argumentTexts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> environmentTexts = environmentEntries(command.environment);
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    pid_t pid = 0;
    const int failure = posix_spawn(&pid, command.executable.c_str(), &setup.actions,
                                    &setup.attributes, argv.data(), envp.data());
    if (failure != 0) {
        throw ChildProcessStartError(std::generic_category().message(failure));
    }
    // Only the child holds the other ends now, so the readers see the end when it closes them.
    input.closeRead();
    output.closeWrite();
    error.closeWrite();

    std::shared_ptr<ChildState> state;
    ChildEnds ends;
    try {
        state = std::make_shared<ChildState>(loop_, pid, command.captureStandardError ? 2 : 1);
    } catch (const ChildProcessStartError& error) {
        abandon(pid, error.what());
    }
    // Through syscall: not every C library we build with declares pidfd_open usably.
    ends.exit = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ends.exit < 0) {
        abandon(pid, std::generic_category().message(errno));
    }
    ends.output = output.takeRead();
    if (command.captureStandardError) {
        ends.error = error.takeRead();
    }
    if (command.standardInput) {
        ends.input = input.takeWrite();
        ::fcntl(ends.input, F_SETFL, O_NONBLOCK);
    }
    auto supervisor = std::make_unique<Supervisor>(state, ends, command.standardInput.value_or(""),
                                                   command.outputLimit);
    try {
        std::thread([supervisor = std::move(supervisor)] { supervisor->run(); }).detach();
    } catch (const std::system_error& error) {
        abandon(pid, error.what());
    }
    return std::make_unique<PosixChildProcess>(state, killGrace_);
}

Environment PosixChildProcesses::processEnvironment() const {
    Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            environment.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

std::optional<std::string> PosixChildProcesses::loginShell() const {
    if (::access("/bin/zsh", X_OK) == 0) {
        return "/bin/zsh";
    }
    if (auto account = UserAccount::current(); account && !account->shell.empty()) {
        return account->shell;
    }
    return std::nullopt;
}

}  // namespace tervala
