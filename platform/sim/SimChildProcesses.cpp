#include "platform/sim/SimChildProcesses.h"

namespace tervala::sim {

namespace {

// A scripted tool's run. Its completions fire from timers on the virtual clock.
class SimChildProcess final : public ChildProcess {
public:
    SimChildProcess(SimEventLoop& loop, const SimTool& tool, const ChildProcessCommand& command,
                    int& terminateRequests)
        : loop_(loop),
          state_(std::make_shared<State>()),
          outputLimit_(command.outputLimit),
          capturesStandardError_(command.captureStandardError),
          terminateRequests_(terminateRequests) {
        state_->tool = tool;
        if (tool.neverClosesOutput) {
            return;
        }
        std::weak_ptr<State> weak = state_;
        loop_.postAfter(tool.delay, [weak] {
            if (auto state = weak.lock()) {
                state->outputsClosed = true;
                if (!state->tool.neverExits) {
                    state->exited = state->tool.exitStatus;
                }
                state->notify();
            }
        });
    }

    void whenOutputsClosed(Duration limit, std::function<void(bool)> done) override {
        watch(
            limit, [](const State& s) { return s.outputsClosed; },
            [done](const State&, bool met) { done(met); });
    }

    void whenExited(Duration limit, std::function<void(std::optional<int>)> done) override {
        watch(
            limit, [](const State& s) { return s.exited.has_value(); },
            [done](const State& s, bool met) { done(met ? s.exited : std::nullopt); });
    }

    void terminate() override {
        ++terminateRequests_;
        if (!state_->tool.ignoresTerminate && !state_->exited) {
            state_->outputsClosed = true;
            state_->exited = 15;  // SIGTERM
            state_->notify();
        }
    }

    Output standardOutput() const override { return captured(state_->tool.answer); }
    Output standardError() const override {
        return capturesStandardError_ ? captured(state_->tool.errorText) : Output{};
    }

private:
    struct Watch;
    struct State {
        SimTool tool;
        bool outputsClosed = false;
        std::optional<int> exited;
        std::vector<std::shared_ptr<Watch>> watches;

        // Ends every watch whose condition now holds.
        void notify() {
            auto pending = std::move(watches);
            watches.clear();
            for (auto& watch : pending) {
                if (watch->ready(*this)) {
                    std::exchange(watch->done, nullptr)(*this, true);
                } else {
                    watches.push_back(watch);
                }
            }
        }
    };
    struct Watch {
        bool (*ready)(const State&);
        std::function<void(const State&, bool)> done;
    };

    // What a stream gave, kept up to the command's limit as a real pipe's reader keeps it.
    Output captured(const std::string& bytes) const {
        if (!state_->outputsClosed) {
            return {};
        }
        return {bytes.substr(0, outputLimit_), bytes.size() > outputLimit_};
    }

    void watch(Duration limit, bool (*ready)(const State&),
               std::function<void(const State&, bool)> done) {
        if (ready(*state_)) {
            loop_.post([state = state_, done] { done(*state, true); });
            return;
        }
        auto entry = std::make_shared<Watch>(Watch{ready, std::move(done)});
        state_->watches.push_back(entry);
        loop_.postAfter(limit, [state = state_, entry] {
            if (entry->done) {
                std::erase(state->watches, entry);
                std::exchange(entry->done, nullptr)(*state, false);
            }
        });
    }

    SimEventLoop& loop_;
    std::shared_ptr<State> state_;
    std::size_t outputLimit_;
    bool capturesStandardError_;
    int& terminateRequests_;
};

}  // namespace

void SimChildProcesses::install(const std::string& path, SimTool tool) {
    files_.files[path] = SimFileSystem::File{"#!/bin/sh\n", true};
    tools_[path] = std::move(tool);
}

std::unique_ptr<ChildProcess> SimChildProcesses::start(const ChildProcessCommand& command) {
    started.push_back(command);
    auto found = tools_.find(command.executable);
    if (found == tools_.end() || !files_.isExecutableFile(command.executable)) {
        throw ChildProcessStartError("No such file or directory");
    }
    if (found->second.whileRunning) {
        loop_.post([hook = found->second.whileRunning, command] { hook(command); });
    }
    return std::make_unique<SimChildProcess>(loop_, found->second, command, terminateRequests);
}

}  // namespace tervala::sim
