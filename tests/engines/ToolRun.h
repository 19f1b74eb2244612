#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Tervala/engines/AIError.h"
#include "Tervala/engines/AITranslator.h"
#include "engines/TaskRunner.h"
#include "engines/ToolHome.h"
#include "platform/posix/PosixChildProcesses.h"
#include "platform/posix/PosixFileSystem.h"

namespace tervala::testing {

using namespace std::chrono_literals;

// The AI runner on real scripts in a temporary home, with short graces so that misbehaving
// tools are ended quickly. A tool script begins by writing its process id to the file "leader"
// of the home, so that a test can look for what is left of its session.
struct ToolRun {
    using Outcome = std::variant<std::string, AIError>;

    // A tool whose body runs after it has said who it is.
    void tool(AIProvider provider, const std::string& body) const {
        home.script(provider.rawValue(), "echo $$ > '" + home.path + "/leader'\n" + body);
    }

    Outcome run(AIProvider provider, Duration timeout = 5s) {
        std::remove((home.path + "/leader").c_str());
        try {
            return runTask(loop, translator.run(provider, "안녕", timeout));
        } catch (const AIError& error) {
            return error;
        }
    }

    // The live processes of the last tool's session (its leader's id is the session's).
    std::vector<int> leftOfSession() const {
        int session = 0;
        if (!(std::ifstream(home.path + "/leader") >> session)) {
            return {};
        }
        std::vector<int> left;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat(entry.path() / "stat");
            std::string fields;
            if (!std::getline(stat, fields) || fields.rfind(')') == std::string::npos) {
                continue;
            }
            char state = 0;
            int parent = 0, group = 0, itsSession = 0;
            std::istringstream(fields.substr(fields.rfind(')') + 2)) >> state >> parent >> group >>
                itsSession;
            if (itsSession == session && state != 'Z') {
                left.push_back(std::stoi(name));
            }
        }
        return left;
    }
    // Killed processes go at once, but their end is seen a moment later.
    bool sessionEnds(Duration limit = 3s) const {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!leftOfSession().empty()) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    ToolHome home;
    sim::SimEventLoop loop;
    posix::PosixChildProcesses processes{loop, 200ms, 100ms};
    posix::PosixFileSystem files{home.path, home.path + "/support"};
    AITranslator translator{processes, files};
};

}  // namespace tervala::testing
