/*
 * Drives the permission monitor on a simulated clock and checks when it reports a change, how fast
 * it polls and what it logs. Tests flip the simulated trust flag, then move time to just before
 * and exactly onto the moment a check is due. Changes reach the fixture through the callback and
 * log lines through a sink, both stamped with simulated time. The list of timers made so far shows
 * each switch of pace.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tervala/app/Permission.h"
#include "platform/sim/SimPlatform.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"

using namespace std::chrono_literals;
using tervala::Duration;
using tervala::Permission;

namespace {

struct Pace {
    Duration interval;
    Duration tolerance;
    // Lets whole lists of paces be compared in one check.
    bool operator==(const Pace&) const = default;
};

// The fast pace goes with a missing permission and the slow one with a granted one.
constexpr Pace fast{1500ms, 300ms};
constexpr Pace slow{30s, 5s};

class PermissionTest : public testing::Test {
protected:
    PermissionTest() {
        tervala::appLog().addSink(log);
        permission->onChange = [this](bool trusted) {
            changes.emplace_back(trusted, sim.simLoop.now());
        };
    }
    // The log is shared by the program and would keep the sink, whose clock reads this fixture's
    // loop, so it must be taken off here.
    ~PermissionTest() override { tervala::appLog().removeSink(log); }

    // The pace of every timer made so far, and how many still run.
    std::vector<Pace> paces() const {
        std::vector<Pace> result;
        for (const auto& timer : sim.simTimers.timers) {
            result.push_back({timer.interval, timer.tolerance});
        }
        return result;
    }
    int runningTimers() const {
        int running = 0;
        for (const auto& timer : sim.simTimers.timers) {
            // A valid timer adds one, a stopped one adds nothing.
            running += timer.isValid();
        }
        return running;
    }
    // Turns a point in time into a step: from 200ms, advanceTo(1499ms) moves on by 1299ms. The
    // time must not lie before now.
    void advanceTo(Duration time) { sim.simLoop.advance(time - sim.simLoop.now()); }
    void postSettingsChanged() {
        sim.simDistributedNotifications.post(Permission::notificationName);
    }

    tervala::sim::SimPlatform sim;
    std::shared_ptr<tervala::CapturingLogSink> log =
        std::make_shared<tervala::CapturingLogSink>([this] { return sim.simLoop.now(); });
    // Held by pointer so that a test can destroy the monitor while the loop goes on.
    std::unique_ptr<Permission> permission = std::make_unique<Permission>(
        Permission::Ports{sim.simLoop, sim.simPermission, sim.simDistributedNotifications,
                          sim.simTimers, sim.simWorkspace, sim.desktopConventions});
    std::vector<std::pair<bool, Duration>> changes;
};

TEST_F(PermissionTest, GrantIsFoundByTheFastPollWhichThenSlowsDown) {
    permission->startMonitoring();
    EXPECT_EQ(paces(), std::vector<Pace>{fast});

    advanceTo(200ms);
    sim.simPermission.trusted = true;
    advanceTo(1499ms);
    EXPECT_TRUE(changes.empty());
    advanceTo(1500ms);
    EXPECT_EQ(changes, (std::vector<std::pair<bool, Duration>>{{true, 1500ms}}));
    EXPECT_EQ(paces(), (std::vector<Pace>{fast, slow}));
    // Two timers were made, but the first must have been stopped.
    EXPECT_EQ(runningTimers(), 1);

    // Revoked: found on the slow poll's first tick, and the pace is fast again.
    sim.simPermission.trusted = false;
    // The slow timer began at 1500ms, so its first tick is due at 1500 + 30000 = 31500ms; the
    // tolerance does not delay it here.
    advanceTo(31499ms);
    EXPECT_EQ(changes.size(), 1u);
    advanceTo(31500ms);
    EXPECT_EQ(changes.back(), std::make_pair(false, Duration(31500ms)));
    EXPECT_EQ(paces(), (std::vector<Pace>{fast, slow, fast}));
    EXPECT_EQ(runningTimers(), 1);

    const auto lines = log->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "accessibility trusted → true");
    EXPECT_EQ(lines[0].time, 1500ms);
    EXPECT_EQ(lines[1].message, "accessibility trusted → false");
    EXPECT_EQ(lines[1].time, 31500ms);
}

TEST_F(PermissionTest, WithoutAChangeNothingIsReportedHoweverOftenThePollRuns) {
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        // Each round has its own platform, so timers and calls count from zero.
        tervala::sim::SimPlatform scene;
        scene.simPermission.trusted = trusted;
        Permission quiet(Permission::Ports{scene.simLoop, scene.simPermission,
                                           scene.simDistributedNotifications, scene.simTimers,
                                           scene.simWorkspace, scene.desktopConventions});
        int calls = 0;
        quiet.onChange = [&](bool) { ++calls; };
        quiet.startMonitoring();
        scene.simDistributedNotifications.post(Permission::notificationName);
        scene.simLoop.advance(10min);

        ASSERT_EQ(scene.simTimers.timers.size(), 1u);
        const Pace expected = trusted ? slow : fast;
        EXPECT_EQ(scene.simTimers.timers[0].interval, expected.interval);
        EXPECT_EQ(scene.simTimers.timers[0].tolerance, expected.tolerance);
        EXPECT_EQ(calls, 0);
    }
    // The sink sits on the shared log, so it would also catch lines from the monitors made in the
    // loop.
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(PermissionTest, TheStateAtFirstUseIsTheStartingPoint) {
    // Granted between making the monitor and starting it: that is where it starts, not a change.
    sim.simPermission.trusted = true;
    permission->startMonitoring();
    sim.simLoop.advance(1min);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(paces(), std::vector<Pace>{slow});
}

TEST_F(PermissionTest, SeveralNotificationsLeadToOneReportPerChange) {
    permission->startMonitoring();
    advanceTo(100ms);
    sim.simPermission.trusted = true;
    postSettingsChanged();
    postSettingsChanged();
    advanceTo(250ms);
    postSettingsChanged();

    advanceTo(399ms);
    EXPECT_TRUE(changes.empty());
    // The check comes 300ms after the first notification, 100 + 300 = 400ms; the later ones
    // neither postpone it nor bring it forward.
    advanceTo(400ms);
    EXPECT_EQ(changes, (std::vector<std::pair<bool, Duration>>{{true, 400ms}}));
    // Long enough for a check from the 250ms notification, due at 550ms, and for a tick of the
    // first timer at 1500ms, had it not been stopped.
    advanceTo(2s);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"accessibility trusted → true"});
    EXPECT_EQ(paces(), (std::vector<Pace>{fast, slow}));
}

TEST_F(PermissionTest, StartingTwiceMakesOneObserverAndOneTimer) {
    permission->startMonitoring();
    permission->startMonitoring();
    EXPECT_EQ(sim.simDistributedNotifications.observerCount(Permission::notificationName), 1u);
    EXPECT_EQ(sim.simTimers.timers.size(), 1u);
}

TEST_F(PermissionTest, WithoutACallbackChangesAreStillLoggedAndSetThePace) {
    permission->onChange = nullptr;
    permission->startMonitoring();
    sim.simPermission.trusted = true;
    postSettingsChanged();
    // Exactly the delay between a notification and its check, well before the first poll at
    // 1500ms.
    advanceTo(300ms);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"accessibility trusted → true"});
    EXPECT_EQ(paces(), (std::vector<Pace>{fast, slow}));
}

TEST_F(PermissionTest, OpenSettingsPromptsAndOpensTheAccessibilityList) {
    permission->startMonitoring();
    sim.simPermission.trusted = true;
    sim.simWorkspace.opensURLs = false;  // a failure to open is not reported
    permission->openSettings();

    EXPECT_EQ(sim.simPermission.prompts, 1);
    EXPECT_EQ(sim.simWorkspace.openedURLs,
              std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    // The grant is left to the next check.
    EXPECT_TRUE(changes.empty());
    advanceTo(1500ms);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PermissionTest, AMonitorThatIsGoneIgnoresLateNotificationsAndTicks) {
    permission->startMonitoring();
    postSettingsChanged();
    sim.simLoop.runUntilIdle();  // the delayed check is now sleeping
    permission.reset();
    // Gives a check that still ran something to report, so silence means that none did.
    sim.simPermission.trusted = true;
    postSettingsChanged();
    // Outlasts the sleeping check as well as both polling intervals.
    sim.simLoop.advance(1min);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(log->lines().empty());
}

}  // namespace
