// The runner's own overhead: one run of a tool that answers at once, against spawning the same
// script directly with posix_spawn and reading its output. Target: a ratio of at most 1.10.
// A third side, the floor, makes the spawn the runner must make (its own session, three
// streams, the input written, the work folder, a clean descriptor table and signal state, the
// group ended after the exit) synchronously on one thread: runner / floor is what the runner's
// thread and loop cost, floor / direct what the isolation itself costs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "Tervala/engines/AITranslator.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimEventLoop.h"
#include "support/Spawn.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct BenchHome {
    BenchHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tervala-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(path + "/.local/bin");
        tool = path + "/.local/bin/claude";
        std::ofstream(tool) << "#!/bin/sh\necho Hello\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    }
    ~BenchHome() { std::filesystem::remove_all(path); }
    std::string path;
    std::string tool;
};

// How long one side took, or why it did not give the script's answer.
using Timed = std::variant<Clock::duration, std::string>;

std::string readToEnd(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

Timed ended(Clock::time_point begin, int spawned, pid_t pid, const std::string& output) {
    int status = 0;
    if (spawned != 0) {
        return "posix_spawn failed: " + std::generic_category().message(spawned);
    }
    if (::waitpid(pid, &status, 0) != pid || status != 0) {
        return "the script ended with status " + std::to_string(status);
    }
    if (output != "Hello\n") {
        return "the script said \"" + output + "\"";
    }
    return Clock::now() - begin;
}

// One spawn of the script with its output read to the end.
Timed spawnDirectly(const std::string& tool) {
    const auto begin = Clock::now();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(tool.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    return ended(begin, spawned, pid, readToEnd(pipeEnds[0]));
}

// The spawn as the runner must make it, done in line: the floor under the runner's figure.
Timed spawnIsolated(const std::string& tool, const std::string& workFolder) {
    const auto begin = Clock::now();
    int input[2], output[2], error[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
        ::pipe2(error, O_CLOEXEC) != 0) {
        return "no pipe";
    }
    const std::string text = "안녕";
    if (::write(input[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return "the input was not written";
    }
    ::close(input[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    char* argv[] = {const_cast<char*>(tool.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const int end : {input[0], output[1], error[1]}) {
        ::close(end);
    }
    const std::string said = readToEnd(output[0]);
    readToEnd(error[0]);
    Timed timed = ended(begin, spawned, pid, said);
    ::kill(-pid, SIGKILL);  // the group, as the runner ends it once the tool has exited
    if (auto* took = std::get_if<Clock::duration>(&timed)) {
        *took = Clock::now() - begin;
    }
    return timed;
}

// One run through the runner.
Timed runOnce(tervala::sim::SimEventLoop& loop, tervala::AITranslator& translator) {
    const auto begin = Clock::now();
    std::optional<std::string> answer;
    std::string failure;
    auto body = [&]() -> tervala::Task<void> {
        try {
            answer = co_await translator.run(tervala::AIProvider::claude, "안녕",
                                             std::chrono::seconds(10));
        } catch (const std::exception& error) {
            failure = error.what();
            answer = "";
        }
    };
    tervala::spawn(loop, body());
    loop.runUntil([&] { return answer.has_value(); }, std::chrono::hours(1));
    if (answer != "Hello") {
        return "the runner " + (failure.empty() ? "answered \"" + answer.value_or("") + "\""
                                                : "failed: " + failure);
    }
    return Clock::now() - begin;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void RunnerOverheadRatio(benchmark::State& state) {
    BenchHome home;
    tervala::sim::SimEventLoop loop;
    // Each run's group is ended as soon as its leader has exited, so that the finished groups do
    // not pile up past what ChildGroups holds within one grace; the kill and the reap are timed.
    tervala::posix::PosixChildProcesses processes(
        loop, tervala::posix::PosixChildProcesses::defaultKillGrace, tervala::Duration::zero());
    tervala::posix::PosixFileSystem files(home.path, home.path + "/support");
    tervala::AITranslator translator(processes, files);
    runOnce(loop, translator);  // fills the path cache and makes the work folder
    const std::string workFolder = home.path + "/support/Ondara/ai";
    Clock::duration runner{0};
    Clock::duration direct{0};
    Clock::duration floor{0};
    // Strictly alternating, so that each side always follows a spawn of another: a spawn right
    // after one of its own kind was seen to cost more. A run that fails is never timed as fast.
    for (auto _ : state) {
        const Timed sides[] = {runOnce(loop, translator), spawnDirectly(home.tool),
                               spawnIsolated(home.tool, workFolder)};
        Clock::duration* const totals[] = {&runner, &direct, &floor};
        for (std::size_t side = 0; side < std::size(sides); ++side) {
            if (const auto* why = std::get_if<std::string>(&sides[side])) {
                state.SkipWithError(why->c_str());
                return;
            }
            *totals[side] += std::get<Clock::duration>(sides[side]);
        }
    }
    state.counters["ratio"] = seconds(runner) / seconds(direct);
    state.counters["floorRatio"] = seconds(floor) / seconds(direct);
    state.counters["overFloor"] = seconds(runner) / seconds(floor);
}
// The median of five runs, since the two threads' placement makes single runs vary.
BENCHMARK(RunnerOverheadRatio)
    ->Iterations(800)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
