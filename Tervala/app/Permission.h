#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/AccessibilityPermission.h"
#include "platform/DesktopConventions.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/RepeatingTimers.h"
#include "platform/Workspace.h"
#include "support/EventLoop.h"
#include "support/Liveness.h"

namespace tervala {

// Watches the accessibility permission, through the system's notification and a poll whose pace
// follows the state, and reports each real change once.
class Permission {
public:
    static constexpr const char* notificationName = "com.apple.accessibility.api";

    struct Ports {
        EventLoop& loop;
        AccessibilityPermission& accessibility;
        DistributedNotificationCenter& notifications;
        RepeatingTimers& timers;
        Workspace& workspace;
        const DesktopConventions& conventions;
    };

    explicit Permission(Ports ports);
    Permission(const Permission&) = delete;
    Permission& operator=(const Permission&) = delete;
    ~Permission();

    // Told of every change with the new trust state.
    std::function<void(bool trusted)> onChange;

    // Starts the observer and the poll; a second call does nothing.
    void startMonitoring();
    // Shows the system's prompt and opens the desktop's accessibility settings, if it has them.
    void openSettings();

private:
    void check();
    void schedule();
    bool last();
    // check(), as a callback that does nothing once this monitor has gone away.
    std::function<void()> guardedCheck() const;

    Ports ports_;
    std::optional<bool> last_;
    std::optional<TimerHandle> timer_;
    // Held weakly by the observer, the timer and the delayed checks, which may outlive us.
    Liveness<Permission> liveness_{*this};
};

}  // namespace tervala
