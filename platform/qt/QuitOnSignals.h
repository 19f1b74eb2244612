#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace tervala::qt {

// Ends the event loop when the session asks the program to stop (SIGTERM, SIGHUP, SIGINT), so
// that it quits as through its menu: Qt then hands the clipboard the program holds to the
// clipboard manager instead of taking it along. The handler only writes to a pipe; the loop
// reads it.
class QuitOnSignals {
public:
    QuitOnSignals();
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tervala::qt
