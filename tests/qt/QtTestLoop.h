#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tervala::testing {

// Runs Qt's event loop until predicate holds or limit has passed; tells whether it held.
inline bool runQtUntil(const std::function<bool()>& predicate, std::chrono::milliseconds limit) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limit);
    while (!predicate()) {
        if (!deadline.isActive()) {
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace tervala::testing
