// The real program on an X11 desktop, as a panel sees it: the time from starting
// `tervala desktop` to its status item registering with the panel's watcher (target 300 ms) at
// a first launch, which opens the settings window, and the resident memory of the idle program
// as it sits in the tray at a later launch, no window open (target 40 MiB). Needs a display, a
// session bus and the accessibility bus: ./run bench runs it inside tests/e2e/harness.sh;
// elsewhere it skips.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "PanelWatcher.h"

using tervala::bench::PanelWatcher;

namespace {

// Turns Qt's loop until predicate holds or limit has passed; tells whether it held.
bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
        if (clock.elapsed() >= limit.count()) {
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A figure of /proc/PID/status in MiB: VmRSS (all resident pages, the shared libraries' and
// fonts' included) or RssAnon (the program's own memory).
double statusMiB(qint64 pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':')) {
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return 0;
}

// A launch with its own configuration folder, so that each launch sees only the defaults
// prepared for it: none makes a first launch.
QProcessEnvironment environmentWith(const QTemporaryDir& config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    return environment;
}

// A later launch's defaults: the first launch is behind it and the user chose a model folder
// (the tiny fixture model, so that its warm-up adds next to nothing), so no window opens.
bool prepareLaterLaunch(const QTemporaryDir& config) {
    const QString folder = config.filePath(QStringLiteral("tervala"));
    QFile defaults(folder + QStringLiteral("/defaults.json"));
    return QDir().mkpath(folder) && defaults.open(QIODevice::WriteOnly) &&
           defaults.write(QByteArrayLiteral(
               "{\"didFirstLaunch\": true, \"modelFolder\": \"" TERVALA_TINY_MODEL "\"}\n")) > 0;
}

// The panel's watcher on the session bus; absent, with the reason told to state, when there is
// no desktop or the name is taken.
bool registerWatcher(benchmark::State& state, PanelWatcher& watcher) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (std::getenv("DISPLAY") == nullptr || !bus.isConnected()) {  // NOLINT(concurrency-mt-unsafe)
        state.SkipWithError("needs a display and a session bus (tests/e2e/harness.sh)");
        return false;
    }
    bus.registerObject(
        QStringLiteral("/StatusNotifierWatcher"), &watcher,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties);
    if (!bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        state.SkipWithError("another StatusNotifierWatcher runs on this bus");
        return false;
    }
    return true;
}

void unregisterWatcher() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

// Launches the program once per iteration, times it to its status item registering, lets it
// settle and records its resident memory in the counters.
void launchIdle(benchmark::State& state, bool laterLaunch) {
    PanelWatcher watcher;
    if (!registerWatcher(state, watcher)) {
        return;
    }
    double resident = 0;
    double own = 0;
    for (auto _ : state) {
        QTemporaryDir config;
        if (!config.isValid() || (laterLaunch && !prepareLaterLaunch(config))) {
            state.SkipWithError("no configuration folder could be prepared");
            break;
        }
        const int before = watcher.registrations;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setProcessEnvironment(environmentWith(config));
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(TERVALA_PROGRAM), {QStringLiteral("desktop")});
        if (!runUntil([&] { return watcher.registrations > before; }, std::chrono::seconds(10))) {
            state.SkipWithError("the status item never registered");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // Idle: launched, its launch's work done, nothing asked of it since.
        runUntil([] { return false; }, std::chrono::seconds(1));
        resident = statusMiB(program.processId(), "VmRSS");
        own = statusMiB(program.processId(), "RssAnon");
        program.kill();
        program.waitForFinished();
    }
    unregisterWatcher();
    state.counters["idleRssMiB"] = resident;
    state.counters["idleAnonMiB"] = own;
}

// A first launch: the settings window opens.
void BM_LaunchToVisibleStatusItem(benchmark::State& state) {
    launchIdle(state, false);
}
BENCHMARK(BM_LaunchToVisibleStatusItem)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A later launch: the program sits in the tray, no window open.
void BM_IdleInTray(benchmark::State& state) {
    launchIdle(state, true);
}
BENCHMARK(BM_IdleInTray)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
