// The runner's own overhead: one run of a tool that answers at once, against spawning the same
// script directly with posix_spawn and reading its output. Target: a ratio of at most 1.10.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

// One spawn of the script with its output read to the end; absent when it did not answer.
std::optional<Clock::duration> spawnDirectly(const std::string& tool) {
    const auto begin = Clock::now();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return std::nullopt;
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
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || status != 0 || output != "Hello\n") {
        return std::nullopt;
    }
    return Clock::now() - begin;
}

// One run through the runner; absent when its answer was not the script's.
std::optional<Clock::duration> runOnce(tervala::sim::SimEventLoop& loop,
                                       tervala::AITranslator& translator) {
    const auto begin = Clock::now();
    std::optional<std::string> answer;
    auto body = [&]() -> tervala::Task<void> {
        try {
            answer = co_await translator.run(tervala::AIProvider::claude, "안녕",
                                             std::chrono::seconds(10));
        } catch (const std::exception&) {
            answer = "";
        }
    };
    tervala::spawn(loop, body());
    loop.runUntil([&] { return answer.has_value(); }, std::chrono::hours(1));
    if (answer != "Hello") {
        return std::nullopt;
    }
    return Clock::now() - begin;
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
    Clock::duration runner{0};
    Clock::duration direct{0};
    // Strictly alternating, so that each side always follows a spawn of the other: a spawn right
    // after one of its own kind was seen to cost more. A run that fails is never timed as fast.
    for (auto _ : state) {
        const std::optional<Clock::duration> viaRunner = runOnce(loop, translator);
        const std::optional<Clock::duration> bare = spawnDirectly(home.tool);
        if (!viaRunner || !bare) {
            state.SkipWithError("a run did not give the script's answer");
            return;
        }
        runner += *viaRunner;
        direct += *bare;
    }
    state.counters["ratio"] = std::chrono::duration<double>(runner).count() /
                              std::chrono::duration<double>(direct).count();
}
// The median of five runs, since the two threads' placement makes single runs vary.
BENCHMARK(RunnerOverheadRatio)
    ->Iterations(800)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
