#include "platform/qt/QuitOnSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>

#include <array>
#include <csignal>

namespace tervala::qt {

namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGHUP, SIGINT};
// The pipe's ends; the handler may do no more than write to it.
std::array<int, 2> pipeEnds = {-1, -1};

void onSignal(int /*signal*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
}

}  // namespace

QuitOnSignals::QuitOnSignals() {
    if (pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
        char byte = 0;
        while (read(pipeEnds[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int each : quitSignals) {
        sigaction(each, &action, nullptr);
    }
}

QuitOnSignals::~QuitOnSignals() {
    if (!notifier_) {
        return;
    }
    for (const int each : quitSignals) {
        std::signal(each, SIG_DFL);
    }
    notifier_.reset();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds = {-1, -1};
}

}  // namespace tervala::qt
