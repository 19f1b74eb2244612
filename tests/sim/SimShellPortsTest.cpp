/*
 * Checks the simulated system services around the application: repeating timers, notifications,
 * the status item with its menu, login item registration and images. Timers and notifications
 * deliver through the simulated loop, so a test has to advance or drain it before looking at
 * results. The status item asks its delegate to fill the menu at each opening and sends chosen
 * actions back to it. Other tests set a failure or refusal on the simulated service and check what
 * the caller gets, or compare menus and drawings by value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimPlatform.h"

using namespace std::chrono_literals;
using tervala::Duration;
using tervala::Menu;
using tervala::MenuItem;

namespace {

TEST(SimRepeatingTimers, FireOnTheirIntervalUntilInvalidated) {
    tervala::sim::SimPlatform sim;
    std::vector<Duration> ticks;
    // Declared before the timer is made so that the callback can capture it by reference and
    // cancel through it.
    tervala::TimerHandle handle;
    handle = sim.simTimers.scheduledTimer(1500ms, 300ms, [&] {
        ticks.push_back(sim.simLoop.now());
        if (ticks.size() == 3) {
            handle.cancel();  // from inside its own tick, as a check that remakes the timer does
        }
    });
    sim.simLoop.advance(10s);
    // Ten seconds would leave room for six ticks at 1500ms; cancelling in the third ends the
    // series at 4500ms. The 300ms tolerance is recorded but does not shift the ticks.
    EXPECT_EQ(ticks, (std::vector<Duration>{1500ms, 3000ms, 4500ms}));
    // A cancelled timer stays in the list, which lets tests inspect its interval, tolerance and
    // validity afterwards.
    ASSERT_EQ(sim.simTimers.timers.size(), 1u);
    EXPECT_EQ(sim.simTimers.timers[0].interval, 1500ms);
    EXPECT_EQ(sim.simTimers.timers[0].tolerance, 300ms);
    EXPECT_FALSE(sim.simTimers.timers[0].isValid());
}

TEST(SimNotifications, PostsReachEveryObserverOfTheNameOnALaterTurn) {
    tervala::sim::SimPlatform sim;
    std::vector<std::string> seen;
    sim.simDistributedNotifications.addObserver("a", [&] { seen.emplace_back("a1"); });
    sim.simDistributedNotifications.addObserver("a", [&] { seen.emplace_back("a2"); });
    const int quick =
        sim.simDarwinNotifications.registerDispatch("run", [&] { seen.emplace_back("run"); });
    const int quality = sim.simDarwinNotifications.registerDispatch(
        "run.quality", [&] { seen.emplace_back("quality"); });

    sim.simDistributedNotifications.post("a");
    // Posting a name without observers is allowed and has no effect.
    sim.simDistributedNotifications.post("unknown");
    // Names match as a whole, so the handler registered for "run" stays silent although
    // "run.quality" begins with it.
    sim.simDarwinNotifications.post("run.quality");
    // Posting just queues the handlers; they run when the loop does, not inside post.
    EXPECT_TRUE(seen.empty());
    sim.simLoop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "quality"}));
    EXPECT_NE(quick, quality);
}

// Fills the menu on request and records the actions it receives. Its entries cover the cases
// choose must tell apart: a disabled item, a separator, an item aimed at the delegate and one
// aimed at the responder chain.
class RecordingMenuDelegate final : public tervala::MenuDelegate {
public:
    void menuNeedsUpdate(Menu& menu) override {
        ++updates;
        menu.items.clear();
        MenuItem settings;
        settings.title = "설정 열기…";
        settings.action = "openSettings";
        settings.target = MenuItem::Target::delegate;
        // The copies keep the action "openSettings", so an action sent to the delegate by mistake
        // would show up as an extra entry in actions.
        MenuItem disabled = settings;
        disabled.title = "빠른 번역: ⌥Tab";
        disabled.isEnabled = false;
        MenuItem responder = settings;
        responder.title = "복사하기";
        responder.target = MenuItem::Target::responderChain;
        menu.items = {disabled, MenuItem::separator(), settings, responder};
    }
    void performMenuAction(const std::string& action) override { actions.push_back(action); }

    int updates = 0;
    std::vector<std::string> actions;
};

TEST(SimStatusItem, EachOpeningRebuildsTheMenuAndChoicesReachTheDelegate) {
    tervala::sim::SimPlatform sim;
    RecordingMenuDelegate delegate;
    auto item = sim.simStatusBar.statusItemWithLength(tervala::StatusBar::variableLength);
    ASSERT_NE(item->button(), nullptr);
    // The menu is handed over empty; its four entries come from menuNeedsUpdate when it is opened.
    item->setMenu(Menu{}, &delegate);
    auto& simItem = *sim.simStatusBar.items.at(0);

    EXPECT_EQ(simItem.open().items.size(), 4u);
    simItem.open();
    // Two openings mean two updates, so changes in the delegate's state show up the next time the
    // user opens the menu.
    EXPECT_EQ(delegate.updates, 2);

    EXPECT_TRUE(simItem.choose("설정 열기…"));
    EXPECT_FALSE(simItem.choose("빠른 번역: ⌥Tab"));  // disabled
    EXPECT_TRUE(simItem.choose("복사하기"));          // goes to the responder chain instead
    EXPECT_FALSE(simItem.choose("없는 항목"));
    // Two choices succeeded, but one action arrived here, since the responder chain took the
    // other.
    EXPECT_EQ(delegate.actions, std::vector<std::string>{"openSettings"});

    // Makes items created from now on come without a button, a case callers have to handle by
    // checking for null.
    sim.simStatusBar.itemsHaveButtons = false;
    EXPECT_EQ(sim.simStatusBar.statusItemWithLength(-1)->button(), nullptr);
}

TEST(SimLoginItemService, RegistrationCanBeRefusedOrWaitForApproval) {
    tervala::sim::SimLoginItemService service;
    using Status = tervala::LoginItemService::Status;

    service.registerError = "Operation not permitted";
    // The returned string is the error and nullopt means success. A refused registration leaves
    // the status as it was.
    EXPECT_EQ(service.registerService(), "Operation not permitted");
    EXPECT_EQ(service.status(), Status::notRegistered);

    service.registerError.reset();
    service.needsApproval = true;
    // Success does not mean active: the call reports no error while the status still waits for the
    // user's approval.
    EXPECT_EQ(service.registerService(), std::nullopt);
    EXPECT_EQ(service.status(), Status::requiresApproval);

    service.unregisterError = "Invalid argument";
    EXPECT_EQ(service.unregisterService(), "Invalid argument");
    // A failed removal changes nothing, so the earlier status remains.
    EXPECT_EQ(service.status(), Status::requiresApproval);
    // Attempts are counted whether or not they succeed: one refused and one accepted registration
    // make 2.
    EXPECT_EQ(service.registrations, 2);
    EXPECT_EQ(service.unregistrations, 1);
}

TEST(SimImageFactory, ShownImagesTellWhatTheyWereDrawnFrom) {
    tervala::sim::SimPlatform sim;
    tervala::VectorImage drawing;
    drawing.size = {18, 18};
    tervala::VectorImage::Step dot;
    dot.paint = tervala::VectorImage::Step::Paint::fill;
    dot.color.alpha = 0.4;
    dot.path.appendOvalInRect({2.8, 5.0, 3.4, 3.4});
    drawing.steps.push_back(dot);
    drawing.isTemplate = true;
    drawing.accessibilityDescription = "온다라";

    auto& button = *sim.simStatusBar.statusItemWithLength(-1)->button();
    button.setImage(sim.imageFactory().makeImage(drawing));
    // Recovers the drawing behind the image on the button, so the test can compare the shown
    // picture by value instead of by pixels.
    const auto* shown =
        tervala::sim::SimImageFactory::drawingOf(sim.simStatusBar.items[0]->simButton->image);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, drawing);
    // A null image gives a null drawing, so a button without an image can be asked too.
    EXPECT_EQ(tervala::sim::SimImageFactory::drawingOf(nullptr), nullptr);
}

TEST(MenuValues, SubmenusCompareByContentAndCopiesStayIndependent) {
    MenuItem close;
    close.title = "닫기";
    close.action = "performClose:";
    close.keyEquivalent = "w";
    MenuItem file;
    file.title = "파일";
    file.submenu = std::make_shared<const Menu>(Menu{"파일", {close}});

    MenuItem sameFile = file;
    // A second allocation with equal content: comparing the pointers would call the two items
    // different.
    sameFile.submenu = std::make_shared<const Menu>(Menu{"파일", {close}});
    EXPECT_EQ(file, sameFile);

    MenuItem otherFile = file;
    // Changes the local item after it was copied into the earlier menus, so file still holds "w"
    // while otherFile gets "W". The difference lies one level down, in the submenu.
    close.keyEquivalent = "W";
    otherFile.submenu = std::make_shared<const Menu>(Menu{"파일", {close}});
    EXPECT_NE(file, otherFile);
    EXPECT_NE(file, MenuItem{});
}

}  // namespace
