#include "platform/posix/PosixChildProcesses.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace tervala {

namespace {

// What the worker threads of one child share with its handle.
struct ChildState {
    std::mutex mutex;  // the streams, the exit and the handle meet on worker threads
    std::condition_variable changed;
    ChildProcess::Output output;
    ChildProcess::Output error;
    int openStreams = 0;
    std::optional<int> exitStatus;
};

class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0) {
            throw ChildProcessStartError(std::strerror(errno));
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

void drain(int fd, std::shared_ptr<ChildState> state, ChildProcess::Output ChildState::*stream,
           std::size_t limit) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        std::lock_guard lock(state->mutex);
        ChildProcess::Output& output = (*state).*stream;
        const std::size_t room = limit - std::min(limit, output.bytes.size());
        const auto given = static_cast<std::size_t>(count);
        output.bytes.append(buffer.data(), std::min(room, given));
        output.truncated = output.truncated || given > room;
    }
    ::close(fd);
    {
        std::lock_guard lock(state->mutex);
        --state->openStreams;
    }
    state->changed.notify_all();
}

void feed(int fd, std::string input) {
    // A child that has already gone makes the write fail with EPIPE; its SIGPIPE stays pending
    // on this thread, blocked, and dies with it instead of ending the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t count = ::write(fd, input.data() + written, input.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    ::close(fd);
}

void reap(pid_t pid, std::shared_ptr<ChildState> state) {
    siginfo_t info{};
    // Wait without reaping, so that terminate() never signals a pid that was given away.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    std::lock_guard lock(state->mutex);
    int status = 0;
    ::waitpid(pid, &status, 0);
    state->exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    state->changed.notify_all();
}

class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(EventLoop& loop, pid_t pid, std::shared_ptr<ChildState> state,
                      Duration killGrace)
        : loop_(loop), pid_(pid), state_(std::move(state)), killGrace_(killGrace) {}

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
        {
            std::lock_guard lock(state_->mutex);
            if (state_->exitStatus) {
                return;
            }
            ::kill(-pid_, SIGTERM);
        }
        std::thread([pid = pid_, state = state_, grace = killGrace_] {
            std::unique_lock lock(state->mutex);
            if (!state->changed.wait_for(lock, grace,
                                         [&] { return state->exitStatus.has_value(); })) {
                ::kill(-pid, SIGKILL);
            }
        }).detach();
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
    // Waits on a worker thread of real time, then calls back on the main loop. The loop is
    // told of the work so that a loop running until idle waits for the answer.
    void waitThenPost(Duration limit, bool (*ready)(const ChildState&),
                      std::function<void(bool)> done) {
        {
            std::lock_guard lock(state_->mutex);
            if (ready(*state_)) {
                loop_.post([done] { done(true); });
                return;
            }
        }
        loop_.beginBackgroundWork();
        std::thread([loop = &loop_, state = state_, limit, ready, done = std::move(done)] {
            bool met;
            {
                std::unique_lock lock(state->mutex);
                met = state->changed.wait_for(lock, limit, [&] { return ready(*state); });
            }
            loop->post([done, met] { done(met); });
            loop->endBackgroundWork();
        }).detach();
    }

    EventLoop& loop_;
    pid_t pid_;
    std::shared_ptr<ChildState> state_;
    Duration killGrace_;
};

std::vector<std::string> environmentEntries(const Environment& environment) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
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
        throw ChildProcessStartError(std::strerror(failure));
    }
    // Only the child holds the other ends now, so the readers see the end when it closes them.
    input.closeRead();
    output.closeWrite();
    error.closeWrite();

    auto state = std::make_shared<ChildState>();
    state->openStreams = command.captureStandardError ? 2 : 1;
    std::thread(drain, output.takeRead(), state, &ChildState::output, command.outputLimit).detach();
    if (command.captureStandardError) {
        std::thread(drain, error.takeRead(), state, &ChildState::error, command.outputLimit)
            .detach();
    }
    if (command.standardInput) {
        std::thread(feed, input.takeWrite(), *command.standardInput).detach();
    }
    std::thread(reap, pid, state).detach();
    return std::make_unique<PosixChildProcess>(loop_, pid, state, killGrace_);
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
    if (const passwd* user = getpwuid(getuid()); user && user->pw_shell && user->pw_shell[0]) {
        return std::string(user->pw_shell);
    }
    return std::nullopt;
}

}  // namespace tervala
