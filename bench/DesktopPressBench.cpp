// Tervala's own time per press on a real application (target 20 ms): the desktop program, every
// port real (AT-SPI, XTest, the X11 clipboard through Qt, Qt's loop), presses the quick shortcut
// in a GTK 3 entry holding a Korean line, through the accessibility route and, with the entry's
// accessibility off, through the keyboard route. A translator that answers at once stands in
// for the engine. The figure is the press's wall time less the fixed waits the core scheduled on
// its way (the paste's settle time, the pasteboard's polls, the pause after selecting the line),
// which the benchmark's loop tallies as their timers fire: what remains is the program's own
// work, its calls to the application and the loop's lateness in waking for each timer. The
// median of the presses is judged, since the machine's other work shows in a few of them.
// Beside it, the time from the press to the English in the field, waits included: what the
// user waits for.
// Needs the headless desktop: ./run bench runs it in tests/e2e/harness.sh; elsewhere it
// skips.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "Tervala/app/AppDelegate.h"
#include "Tervala/app/Program.h"
#include "e2e/FieldApp.h"
#include "platform/qt/DesktopApplication.h"
#include "support/Data.h"
#include "support/Spawn.h"
#include "tools/DesktopPlatform.h"

namespace {

using namespace std::chrono_literals;
using tervala::Duration;
using tervala::testing::FieldApp;

constexpr double targetMilliseconds = 20;
// From the shortcut's key going up to the English in the field, as the user sees it.
constexpr double accessibilityEnglishTarget = 60;
constexpr double keyboardEnglishTarget = 150;
const std::string korean = "안녕하세요 세계";
// The caret at the line's end, in characters.
constexpr int caret = 8;
const std::string english = "Hello world";
constexpr auto pause = 200ms;
const std::string userClipboard = "the user's own clipboard";

// The program's main loop, with the delays of the timers that fired tallied: each is a fixed
// wait the core scheduled (a sleep), and a timer called off (a progress toast not needed) never
// fires.
class TallyingLoop final : public tervala::EventLoop {
public:
    explicit TallyingLoop(tervala::EventLoop& loop) : loop_(loop) {}
    TallyingLoop(const TallyingLoop&) = delete;
    TallyingLoop& operator=(const TallyingLoop&) = delete;
    ~TallyingLoop() override {
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return backgroundWork_ == 0; });
        }
        tervala::destroyPendingTasks(*this);
    }

    void post(std::function<void()> fn) override { loop_.post(std::move(fn)); }
    tervala::TimerHandle postAfter(Duration delay, std::function<void()> fn) override {
        return loop_.postAfter(delay, [this, delay, due = loop_.now() + delay, fn = std::move(fn)] {
            waited_ += delay;
            late_ += loop_.now() - due;
            fn();
        });
    }
    Duration now() const override { return loop_.now(); }
    tervala::WallTime wallNow() const override { return loop_.wallNow(); }
    void beginBackgroundWork() override {
        {
            std::lock_guard lock(mutex_);
            ++backgroundWork_;
        }
        loop_.beginBackgroundWork();
    }
    void endBackgroundWork() override {
        {
            std::lock_guard lock(mutex_);
            --backgroundWork_;
        }
        idle_.notify_all();
        loop_.endBackgroundWork();
    }

    // The fixed waits since the last call, and by how much their timers fired late (the
    // loop's wake-up, counted as the program's own time).
    Duration takeWaited() { return std::exchange(waited_, Duration{}); }
    Duration takeLate() { return std::exchange(late_, Duration{}); }

private:
    tervala::EventLoop& loop_;
    Duration waited_{};
    Duration late_{};
    std::mutex mutex_;  // the background-work count is changed from worker threads
    std::condition_variable idle_;
    int backgroundWork_ = 0;
};

class InstantSession final : public tervala::TranslationSession {
public:
    tervala::Task<std::string> translate(std::string /*line*/) override { co_return english; }
};

// A translation service that answers at once, so that the press costs only the program's work.
class InstantTranslation final : public tervala::TranslationService {
public:
    bool offersStrategy() const override { return false; }
    std::shared_ptr<tervala::TranslationSession> makeSession(
        const std::string& /*source*/, const std::string& /*target*/,
        std::optional<tervala::TranslationStrategy> /*strategy*/) override {
        return std::make_shared<InstantSession>();
    }
    tervala::Task<tervala::LanguageStatus> status(std::string /*source*/,
                                                  std::string /*target*/) override {
        co_return tervala::LanguageStatus::installed;
    }
    tervala::Task<void> prepareTranslation(std::string /*source*/,
                                           std::string /*target*/) override {
        co_return;
    }
    // Its one model is built in.
    bool offersModelFolder() const override { return false; }
    tervala::Task<void> useModelFolder(std::string /*source*/, std::string /*target*/,
                                       std::optional<std::string> /*folder*/) override {
        co_return;
    }
};

// The desktop program's ports, with the tallying loop and the instant translation in place.
class PressPlatform final : public tervala::Platform {
public:
    explicit PressPlatform(tervala::tools::DesktopPlatform& desktop)
        : desktop_(desktop), loop_(desktop.loop()) {}

    TallyingLoop& tallyingLoop() { return loop_; }

    tervala::EventLoop& loop() override { return loop_; }
    tervala::TranslationService& translationService() override { return translation_; }
    tervala::Defaults& defaults() override { return desktop_.defaults(); }
    tervala::BundleInfo& bundleInfo() override { return desktop_.bundleInfo(); }
    tervala::AccessibilityPermission& accessibilityPermission() override {
        return desktop_.accessibilityPermission();
    }
    tervala::InputSources& inputSources() override { return desktop_.inputSources(); }
    tervala::Application& application() override { return desktop_.application(); }
    tervala::StatusBar& statusBar() override { return desktop_.statusBar(); }
    tervala::ImageFactory& imageFactory() override { return desktop_.imageFactory(); }
    tervala::LoginItemService& loginItemService() override { return desktop_.loginItemService(); }
    tervala::DistributedNotificationCenter& distributedNotificationCenter() override {
        return desktop_.distributedNotificationCenter();
    }
    tervala::DarwinNotifications& darwinNotifications() override {
        return desktop_.darwinNotifications();
    }
    tervala::RepeatingTimers& repeatingTimers() override { return desktop_.repeatingTimers(); }
    tervala::HotKeys& hotKeys() override { return desktop_.hotKeys(); }
    tervala::EventTaps& eventTaps() override { return desktop_.eventTaps(); }
    tervala::Windows& windows() override { return desktop_.windows(); }
    tervala::LocalKeyMonitors& localKeyMonitors() override { return desktop_.localKeyMonitors(); }
    tervala::Accessibility& accessibility() override { return desktop_.accessibility(); }
    tervala::Pasteboard& pasteboard() override { return desktop_.pasteboard(); }
    tervala::KeyEventPoster& keyEventPoster() override { return desktop_.keyEventPoster(); }
    tervala::SecureEventInput& secureEventInput() override { return desktop_.secureEventInput(); }
    tervala::Screens& screens() override { return desktop_.screens(); }
    tervala::ToastPanel& toastPanel() override { return desktop_.toastPanel(); }
    tervala::Workspace& workspace() override { return desktop_.workspace(); }
    tervala::ChildProcesses& childProcesses() override { return desktop_.childProcesses(); }
    tervala::FileSystem& fileSystem() override { return desktop_.fileSystem(); }
    tervala::FolderChooser& folderChooser() override { return desktop_.folderChooser(); }
    const tervala::DesktopConventions& conventions() const override {
        return desktop_.conventions();
    }

private:
    tervala::tools::DesktopPlatform& desktop_;
    TallyingLoop loop_;
    InstantTranslation translation_;
};

// The running program the benchmarks press in, or why there is none.
struct Running {
    PressPlatform& platform;
    tervala::Program& program;
};
std::optional<Running> running;
std::string unavailable;

// Turns Qt's loop until predicate holds or limit has passed; tells whether it held. The loop
// wakes every tick to look at the clock (and at what no Qt event reports).
bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit,
              std::chrono::milliseconds tickEvery = 10ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(tickEvery);
    while (!predicate()) {
        if (clock.elapsed() >= limit.count()) {
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double milliseconds(Duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Presses in a fresh entry until the iterations are done, the field put back after each press.
// Each press must take the route asked for; one that takes the other is counted apart.
void pressIn(benchmark::State& state, FieldApp::Accessibility accessibility,
             const std::string& route, double englishTarget) {
    if (!running) {
        state.SkipWithError(unavailable.c_str());
        return;
    }
    FieldApp field(FieldApp::Kind::entry, korean, caret, FieldApp::Toolkit::gtk3, accessibility);
    const auto inFront = [&workspace = running->platform.workspace(), pid = field.pid()] {
        const std::optional<tervala::RunningApplication> front = workspace.frontmostApplication();
        return front && front->processIdentifier == pid;
    };
    if (!field.waitUntilReady(10s) || !runUntil(inFront, 10s)) {
        state.SkipWithError("the GTK field never came to the front");
        return;
    }
    tervala::TranslateAction& action = running->program.translateAction();
    TallyingLoop& loop = running->platform.tallyingLoop();
    // The user's own clipboard, held by the program as a press leaves it.
    tervala::Pasteboard& pasteboard = running->platform.pasteboard();
    pasteboard.clearContents();
    pasteboard.writeObjects(
        {{{tervala::Pasteboard::plainTextType, tervala::dataOf(userClipboard)}}});
    std::vector<double> own;
    std::vector<double> toEnglish;
    double waited = 0;
    double late = 0;
    int otherRoute = 0;
    for (auto _ : state) {
        loop.takeWaited();
        loop.takeLate();
        QElapsedTimer clock;
        clock.start();
        action.run(tervala::Shortcut::Slot::quick);
        // The field's report comes through a pipe Qt does not watch: looked at every 1 ms.
        const bool shown = runUntil([&field] { return field.waitForText(english, 0ms); }, 10s, 1ms);
        const double englishAfter = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const bool ended = runUntil([&action] { return !action.isBusy(); }, 10s);
        const Duration wall = std::chrono::nanoseconds(clock.nsecsElapsed());
        const Duration fixed = loop.takeWaited();
        if (!ended || !shown) {
            state.SkipWithError("the press did not put the English in the field");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(wall).count());
        if (action.lastRoute() == route) {
            own.push_back(milliseconds(wall - fixed));
            toEnglish.push_back(englishAfter);
            waited += milliseconds(fixed);
            late += milliseconds(loop.takeLate());
        } else {
            ++otherRoute;
        }
        field.setText(korean, caret);
        if (!field.waitForText(korean, 5s)) {
            state.SkipWithError("the field could not be put back");
            break;
        }
        // A pause, as between a person's presses: the program hears what the press left behind.
        runUntil([] { return false; }, pause);
    }
    state.counters["otherRoute"] = otherRoute;
    if (own.empty()) {
        return;
    }
    std::sort(own.begin(), own.end());
    std::sort(toEnglish.begin(), toEnglish.end());
    state.counters["englishMedianMs"] = toEnglish[toEnglish.size() / 2];
    state.counters["englishMaxMs"] = toEnglish.back();
    state.counters["englishTargetMs"] = englishTarget;
    const auto presses = static_cast<double>(own.size());
    state.counters["ownMs"] = std::accumulate(own.begin(), own.end(), 0.0) / presses;
    state.counters["ownMedianMs"] = own[own.size() / 2];
    state.counters["ownMaxMs"] = own.back();
    state.counters["fixedWaitsMs"] = waited / presses;
    state.counters["timersLateMs"] = late / presses;
    state.counters["targetMs"] = targetMilliseconds;
}

void BM_PressInAnEntryThroughAccessibility(benchmark::State& state) {
    pressIn(state, FieldApp::Accessibility::on, "ax-select+paste", accessibilityEnglishTarget);
}
BENCHMARK(BM_PressInAnEntryThroughAccessibility)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PressInAnEntryThroughKeyboard(benchmark::State& state) {
    pressIn(state, FieldApp::Accessibility::off, "keyboard", keyboardEnglishTarget);
}
BENCHMARK(BM_PressInAnEntryThroughKeyboard)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Launches the program as `tervala desktop` does, on a configuration of its own (a later launch,
// so that no window opens), and runs the benchmarks inside its loop.
void runInProgram() {
    const tervala::qt::DesktopApplication application;
    const QTemporaryDir config;
    std::optional<tervala::tools::DesktopPlatform> desktop;
    try {
        desktop.emplace(tervala::tools::DesktopPlatform::Places{
            .defaultsFile = config.filePath(QStringLiteral("defaults.json")).toStdString(),
            .autostartFolder = config.filePath(QStringLiteral("autostart")).toStdString(),
            .launchCommand = {},
            .appName = "Tervala"});
    } catch (const std::exception& error) {
        unavailable = error.what();
        benchmark::RunSpecifiedBenchmarks();
        return;
    }
    PressPlatform platform(*desktop);
    platform.defaults().set(tervala::AppDelegate::didFirstLaunchKey, true);
    tervala::Program program(platform);
    if (!platform.accessibilityPermission().isProcessTrusted()) {
        unavailable = "accessibility is off on this desktop (tests/e2e/harness.sh turns it on)";
    } else {
        running.emplace(Running{platform, program});
    }
    platform.loop().post([&platform] {
        benchmark::RunSpecifiedBenchmarks();
        platform.application().terminate();
    });
    program.launch();
    running.reset();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread: the field program is found from the source folder.
    setenv("TERVALA_SOURCE_DIR", TERVALA_SOURCE_DIR, 0);  // NOLINT(concurrency-mt-unsafe)
    benchmark::Initialize(&argc, argv);
    if (std::optional<std::string> why = FieldApp::whyUnavailable()) {
        unavailable = *why;
        benchmark::RunSpecifiedBenchmarks();
    } else {
        runInProgram();
    }
    benchmark::Shutdown();
    return 0;
}
