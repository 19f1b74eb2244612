/*
 * Keeps the last known trust state and compares each fresh reading with it, so that only a
 * difference reaches the callback. Readings come from two sources, a delayed one after the
 * system's notification and a repeating timer, and both end in the same check. A change also
 * replaces the timer, because the pace depends on the state.
 */
#include "Tervala/app/Permission.h"

#include <chrono>

#include "support/Logger.h"
#include "support/Sleep.h"
#include "support/Spawn.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

// While the permission is missing the poll runs every 1.5 s, as the user may be granting it just
// then; once granted, every 30 s is enough to notice a withdrawal.
constexpr Duration grantedInterval = 30s;
constexpr Duration grantedTolerance = 5s;
constexpr Duration missingInterval = 1500ms;
constexpr Duration missingTolerance = 300ms;
// The settings change is announced before the new state can be read.
constexpr Duration notificationDelay = 300ms;

Task<> afterDelay(Duration delay, std::function<void()> work) {
    co_await sleepFor(delay);
    // A cut-short sleep still ends in the check.
    work();
}

}  // namespace

Permission::Permission(Ports ports) : ports_(ports) {}

Permission::~Permission() {
    if (timer_) {
        timer_->cancel();
    }
}

void Permission::startMonitoring() {
    // The timer doubles as the mark that monitoring has begun, which keeps a second observer from
    // being added.
    if (timer_) {
        return;
    }
    ports_.notifications.addObserver(notificationName,
                                     [&loop = ports_.loop, check = guardedCheck()] {
                                         spawn(loop, afterDelay(notificationDelay, check));
                                     });
    schedule();
}

void Permission::openSettings() {
    ports_.accessibility.isProcessTrustedWithPrompt();
    if (!ports_.conventions.accessibilitySettings.empty()) {
        ports_.workspace.openURL(ports_.conventions.accessibilitySettings);
    }
}

void Permission::check() {
    const bool trusted = ports_.accessibility.isProcessTrusted();
    if (trusted == last()) {
        return;
    }
    // Stored before schedule(), which picks the new interval from it, and before the callback.
    last_ = trusted;
    appLog().log("accessibility trusted → %{bool,public}d", trusted);
    schedule();
    if (onChange) {
        onChange(trusted);
    }
}

void Permission::schedule() {
    if (timer_) {
        timer_->cancel();
    }
    const bool granted = last();
    // A tick checks on a later turn of the loop, as a main-thread task started from it would.
    timer_ = ports_.timers.scheduledTimer(
        granted ? grantedInterval : missingInterval, granted ? grantedTolerance : missingTolerance,
        [&loop = ports_.loop, check = guardedCheck()] { loop.post(check); });
}

bool Permission::last() {
    if (!last_) {
        // The first reading becomes the baseline, so the state found at the start is not reported
        // as a change.
        last_ = ports_.accessibility.isProcessTrusted();
    }
    return *last_;
}

std::function<void()> Permission::guardedCheck() const {
    return [alive = liveness_.watch()] {
        if (Permission* self = alive.get()) {
            self->check();
        }
    };
}

}  // namespace tervala
