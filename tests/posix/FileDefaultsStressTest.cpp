// The defaults file under real writer processes: many at once, and writers killed in the middle
// of a write.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/FileDefaults.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

// A pipe whose ends are closed with it.
struct Channel {
    Channel() { EXPECT_EQ(::pipe(ends), 0); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (ends[end] >= 0) {
            ::close(ends[end]);
            ends[end] = -1;
        }
    }
    int ends[2] = {-1, -1};
};

pid_t startChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(FileDefaultsStress, ParallelWritersOfDifferentKeysKeepThemAll) {
    TempFolder folder;
    const std::string file = folder.path + "/defaults.json";
    constexpr int writers = 64;
    Channel gate;  // every writer starts when it closes, so they all meet at the lock
    std::vector<pid_t> pids;
    pids.reserve(writers);
    for (int i = 0; i < writers; ++i) {
        pids.push_back(startChild([&, i] {
            gate.closeEnd(1);
            char ignored = 0;
            while (::read(gate.ends[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            posix::FileDefaults defaults(file, [](const std::string&) {});
            return defaults.change("writer-" + std::to_string(i), std::int64_t{i}) ? 1 : 0;
        }));
    }
    gate.closeEnd(1);
    for (const pid_t pid : pids) {
        const int status = waitFor(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto values = posix::FileDefaults(file).dictionary();
    EXPECT_EQ(values.size(), std::size_t{writers});
    for (int i = 0; i < writers; ++i) {
        EXPECT_EQ(posix::FileDefaults(file).integer("writer-" + std::to_string(i)), i);
    }
}

// Each writer says which keys it has saved; it is killed after a random number of them, in the
// middle of its next write. The file stays readable and holds every key said to be saved.
TEST(FileDefaultsStress, AWriterKilledMidWriteLosesOnlyTheKeyItWasWriting) {
    TempFolder folder;
    const std::string file = folder.path + "/defaults.json";
    std::mt19937 random(::testing::UnitTest::GetInstance()->random_seed());
    std::set<std::string> saved;
    for (int round = 0; round < 30; ++round) {
        Channel said;
        const pid_t writer = startChild([&] {
            said.closeEnd(0);
            posix::FileDefaults defaults(file, [](const std::string&) {});
            for (int key = 0;; ++key) {
                const std::string name = std::to_string(round) + "-" + std::to_string(key);
                if (defaults.change(name, std::string(200, 'v'))) {
                    return 1;
                }
                const std::string line = name + "\n";
                if (::write(said.ends[1], line.data(), line.size()) < 0) {
                    return 1;
                }
            }
        });
        said.closeEnd(1);
        std::string heard;
        const auto lines = [&heard] { return std::count(heard.begin(), heard.end(), '\n'); };
        const long killAfter = std::uniform_int_distribution<long>(0, 4)(random);
        char buffer[4096];
        bool killed = false;  // the writer goes on until then; its end closes when it dies
        for (ssize_t count = 1; count != 0;) {
            if (!killed && lines() >= killAfter) {
                ::kill(writer, SIGKILL);
                killed = true;
            }
            count = ::read(said.ends[0], buffer, sizeof buffer);
            if (count > 0) {
                heard.append(buffer, static_cast<std::size_t>(count));
            }
        }
        EXPECT_TRUE(WIFSIGNALED(waitFor(writer)));
        for (std::size_t start = 0, end; (end = heard.find('\n', start)) != std::string::npos;
             start = end + 1) {
            saved.insert(heard.substr(start, end - start));
        }
        const auto values = posix::FileDefaults(file).dictionary();
        for (const std::string& key : saved) {
            ASSERT_TRUE(values.contains(key)) << "round " << round << " lost " << key;
        }
        ASSERT_FALSE(std::filesystem::exists(file + ".damaged"));
    }
    // The next write takes away what killed writers left behind.
    posix::FileDefaults(file).set("last", true);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "defaults.json" || name == "defaults.json.lock") << name;
    }
}

}  // namespace
}  // namespace tervala::testing
