#pragma once

#include <map>

#include <QObject>

#include "platform/LocalKeyMonitors.h"

namespace tervala::qt {

// Key monitors as an event filter on the application: each key event meant for one of the
// program's windows passes the monitors, oldest first, before the window sees it.
class QtLocalKeyMonitors final : public QObject, public LocalKeyMonitors {
public:
    QtLocalKeyMonitors();
    QtLocalKeyMonitors(const QtLocalKeyMonitors&) = delete;
    QtLocalKeyMonitors& operator=(const QtLocalKeyMonitors&) = delete;
    ~QtLocalKeyMonitors() override;

    std::optional<Token> addLocalMonitorForEvents(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Token token) override;

    // The event as the monitors see it; absent for a key the core has no code for.
    static std::optional<KeyEvent> keyEventOf(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when a monitor swallowed the event.
    bool passes(const KeyEvent& event);

    struct Monitor {
        std::uint64_t mask = 0;
        Handler handler;
    };
    std::map<Token, Monitor> monitors_;
    Token nextToken_ = 1;
};

}  // namespace tervala::qt
