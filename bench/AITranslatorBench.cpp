// The runner's own overhead: one run of a tool that answers at once, against spawning the same
// script directly with posix_spawn and reading its output. Target: a ratio of at most 1.10.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Tervala/engines/AITranslator.h"
#include "Tervala/support/Spawn.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/sim/SimEventLoop.h"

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

Clock::duration spawnDirectly(const std::string& tool) {
    const auto begin = Clock::now();
    int pipeEnds[2];
    (void)::pipe(pipeEnds);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(tool.c_str()), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Clock::now() - begin;
}

Clock::duration runOnce(tervala::sim::SimEventLoop& loop, tervala::AITranslator& translator) {
    const auto begin = Clock::now();
    bool finished = false;
    auto body = [&]() -> tervala::Task<void> {
        benchmark::DoNotOptimize(
            co_await translator.run(tervala::AIProvider::claude, "안녕", std::chrono::seconds(10)));
        finished = true;
    };
    tervala::spawn(loop, body());
    loop.runUntil([&] { return finished; }, std::chrono::hours(1));
    return Clock::now() - begin;
}

void RunnerOverheadRatio(benchmark::State& state) {
    BenchHome home;
    tervala::sim::SimEventLoop loop;
    tervala::PosixChildProcesses processes(loop);
    tervala::PosixFileSystem files(home.path, home.path + "/support");
    tervala::AITranslator translator(processes, files);
    runOnce(loop, translator);  // fills the path cache and makes the work folder
    Clock::duration runner{0};
    Clock::duration direct{0};
    // Runner, direct, direct, runner: back-to-back spawns were seen to alternate in cost, and
    // this order gives each side one of each as well as cancelling any drift.
    for (auto _ : state) {
        runner += runOnce(loop, translator);
        direct += spawnDirectly(home.tool);
        direct += spawnDirectly(home.tool);
        runner += runOnce(loop, translator);
    }
    state.counters["ratio"] = std::chrono::duration<double>(runner).count() /
                              std::chrono::duration<double>(direct).count();
}
// The median of five runs, since the two threads' placement makes single runs vary.
BENCHMARK(RunnerOverheadRatio)
    ->Iterations(400)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
