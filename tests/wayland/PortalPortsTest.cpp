// The portal ports against the tests' own portal on a private session bus: what they ask the
// desktop for, what they make of its answers, and what they do when it refuses or goes silent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "platform/wayland/PortalHotKeys.h"
#include "platform/wayland/PortalKeyEventPoster.h"
#include "platform/wayland/PortalPasteboard.h"
#include "platform/wayland/RemoteDesktopSession.h"
#include "platform/wayland/SessionNotes.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"
#include "support/MemoryDefaults.h"
#include "tests/wayland/FakePortal.h"

namespace tervala::wayland {
namespace {

using namespace std::chrono_literals;
using State = RemoteDesktopSession::State;

// Key codes in the program's own numbering, not evdev's: vKey is 9 here and reaches the portal as
// 47 in the key test below.
constexpr std::uint16_t spaceKey = 49;
constexpr std::uint16_t tKey = 17;
constexpr std::uint16_t vKey = 9;
// In a portal trigger command is written LOGO and option ALT, so this with spaceKey gives
// LOGO+ALT+space.
constexpr std::uint32_t superAlt = ModifierMask::command | ModifierMask::option;
constexpr HotKeys::EventHotKeyID quick{.signature = 1, .id = 1};

// Qt allows one QCoreApplication in a process and it keeps referring to argc and argv, so all of
// them are static: the first test builds them and later calls find them in place.
void application() {
    static int argc = 1;
    static std::string name = "portal-tests";
    static char* argv[] = {name.data()};
    static QCoreApplication app(argc, argv);
}

class PortalTest : public testing::Test {
protected:
    // Runs before each test body but after the fixture's members are built, so those members
    // cannot count on the application being there.
    void SetUp() override { application(); }

    // Takes the first object among the arguments, because the options stand at different places:
    // first in CreateSession, after the session handle in SelectDevices. With no object the result
    // is empty, and lookups in it give undefined values that the expectations then catch.
    static QJsonObject options(const QJsonArray& arguments) {
        for (const auto& argument : arguments) {
            if (argument.isObject()) {
                return argument.toObject();
            }
        }
        return {};
    }
};

class PortalHotKeysTest : public PortalTest {
protected:
    // As a fixture member the keymap outlives each PortalHotKeys that a test body builds on it.
    std::unique_ptr<XkbKeymap> keymap_ = XkbKeymap::fromEnvironment();
};

// Plasma 5.27 reads the shortcuts from CreateSession only, other desktops from BindShortcuts;
// GNOME 48.0 answers BindShortcuts with 2 for a binding it made.
TEST_F(PortalHotKeysTest, BindsInBothPlacesReadsWhatWasBoundAndCountsAPressWhenLetGo) {
    for (const char* bindCode : {"0", "2"}) {
        SCOPED_TRACE(bindCode);
        FakePortal portal({"--registry", "--bind-code", bindCode});
        // The last argument goes with the Register call checked below; the tests that pass false
        // use a portal started without the registry switch.
        PortalHotKeys hotKeys(*keymap_, "com.tolka.tervala", true);
        std::vector<std::uint32_t> pressed;
        hotKeys.installEventHandler([&](HotKeys::EventHotKeyID id) {
            pressed.push_back(id.id);
            return 0;
        });
        // Registering succeeds at once, before the desktop has answered; until then a note stands
        // beside the shortcut. The note's going is the sign that the binding is made, so the
        // recorded calls are indexed only after the wait.
        EXPECT_EQ(hotKeys.registerEventHotKey(spaceKey, superAlt, quick).status, 0);
        EXPECT_TRUE(hotKeys.desktopNote(spaceKey, superAlt, quick).has_value());
        ASSERT_TRUE(FakePortal::waitFor(
            [&] { return !hotKeys.desktopNote(spaceKey, superAlt, quick).has_value(); }));

        EXPECT_EQ(portal.argumentsOf("Register")[0].toArray()[0].toString(), "com.tolka.tervala");
        const QJsonArray created =
            options(portal.argumentsOf("CreateSession")[0].toArray()).value("shortcuts").toArray();
        const QJsonArray bound = portal.argumentsOf("BindShortcuts")[0].toArray()[1].toArray();
        // Both calls must carry the same list, one entry of the form [id, {preferred_trigger}], so
        // that a desktop reading either place binds the same keys.
        for (const QJsonArray& shortcuts : {created, bound}) {
            ASSERT_EQ(shortcuts.size(), 1);
            EXPECT_EQ(shortcuts[0].toArray()[0].toString(), "quick");
            EXPECT_EQ(shortcuts[0].toArray()[1].toObject().value("preferred_trigger").toString(),
                      "LOGO+ALT+space");
        }

        // A press includes letting go, so exactly one event with the id of quick is due, whichever
        // code BindShortcuts answered.
        portal.press("quick");
        ASSERT_TRUE(FakePortal::waitFor([&] { return !pressed.empty(); }));
        EXPECT_EQ(pressed, std::vector<std::uint32_t>{1});
    }
}

TEST_F(PortalHotKeysTest, OtherKeysTheDesktopChoseAreShown) {
    FakePortal portal({"--bound-as", "Ctrl+Alt+T"});
    PortalHotKeys hotKeys(*keymap_, "com.tolka.tervala", false);
    hotKeys.registerEventHotKey(spaceKey, superAlt, quick);
    // The desktop bound other keys than the LOGO+ALT+space asked for, so the note stays and names
    // them. The wait compares the whole text, since a different note may stand while the desktop
    // is still being asked.
    const std::string shown = "데스크톱이 정한 키: Ctrl+Alt+T";
    EXPECT_TRUE(FakePortal::waitFor(
        [&] { return hotKeys.desktopNote(spaceKey, superAlt, quick) == shown; }));
    EXPECT_TRUE(portal.argumentsOf("Register").isEmpty());
}

// The settings unregister the old combination and register the new one.
TEST_F(PortalHotKeysTest, AChangedShortcutIsBoundAgainInANewSession) {
    FakePortal portal({});
    PortalHotKeys hotKeys(*keymap_, "com.tolka.tervala", false);
    int presses = 0;
    // The comma operator counts the press and then returns 0 as the handler's status.
    hotKeys.installEventHandler([&](HotKeys::EventHotKeyID /*id*/) { return ++presses, 0; });
    const HotKeys::Registration first = hotKeys.registerEventHotKey(spaceKey, superAlt, quick);
    // ListShortcuts is taken as the sign that a round of binding has got through: one call after
    // the first registration, two after the second, by which time both BindShortcuts calls are
    // recorded.
    ASSERT_TRUE(
        FakePortal::waitFor([&] { return portal.argumentsOf("ListShortcuts").size() == 1; }));
    hotKeys.unregisterEventHotKey(*first.ref);
    hotKeys.registerEventHotKey(tKey, superAlt, quick);
    ASSERT_TRUE(
        FakePortal::waitFor([&] { return portal.argumentsOf("ListShortcuts").size() == 2; }));

    const QJsonArray binds = portal.argumentsOf("BindShortcuts");
    ASSERT_EQ(binds.size(), 2);
    EXPECT_EQ(binds[1].toArray()[1].toArray()[0].toArray()[1].toObject().value("preferred_trigger"),
              "LOGO+ALT+t");
    // Argument 0 of BindShortcuts is the session handle, so differing handles show that the new
    // keys were not bound in the old session.
    EXPECT_NE(binds[0].toArray()[0], binds[1].toArray()[0]);
    bool closedOld = false;
    for (const auto& call : portal.calls()) {
        // For a call on a Session the third entry is compared with the handle itself, where the
        // portal's method calls have an array of arguments.
        closedOld |= call.toArray()[0] == "Session" && call.toArray()[2] == binds[0].toArray()[0];
    }
    EXPECT_TRUE(closedOld);
    // The id is quick in both sessions, so a count of exactly 1 also shows that the press is not
    // delivered once for each.
    portal.press("quick");
    EXPECT_TRUE(FakePortal::waitFor([&] { return presses == 1; }));
}

// A desktop that never says the keys were let go still has the press counted, once, after the
// bound; one that does has it counted at once and not again when the bound passes.
TEST_F(PortalHotKeysTest, APressWhoseReleaseNeverComesCountsAfterTheBound) {
    FakePortal portal({});
    PortalHotKeys hotKeys(*keymap_, "com.tolka.tervala", false);
    int presses = 0;
    hotKeys.installEventHandler([&](HotKeys::EventHotKeyID /*id*/) { return ++presses, 0; });
    hotKeys.registerEventHotKey(spaceKey, superAlt, quick);
    ASSERT_TRUE(
        FakePortal::waitFor([&] { return !portal.argumentsOf("ListShortcuts").isEmpty(); }));

    portal.hold("quick");
    // Half the bound passes with the key still down and nothing may be counted yet. The next wait
    // has the default five seconds, so the rest of the bound has to fit into that.
    EXPECT_FALSE(FakePortal::waitFor([&] { return presses > 0; }, PortalHotKeys::releaseBound / 2));
    EXPECT_TRUE(FakePortal::waitFor([&] { return presses == 1; }));
    portal.press("quick");
    EXPECT_TRUE(FakePortal::waitFor([&] { return presses == 2; }));
    // Waits one and a half bounds after the complete press: a timer left running from it would
    // fire within that time and make the count 3.
    FakePortal::waitFor([] { return false; }, PortalHotKeys::releaseBound * 3 / 2);
    EXPECT_EQ(presses, 2);
}

// The desktop may end the session (the user took the shortcuts away): the settings say so, and
// nothing is asked again until the shortcut changes.
// The desktop closes the session, or the portal stops and takes it along.
TEST_F(PortalHotKeysTest, ASessionTheDesktopClosesIsSaidAndNotAskedAgain) {
    for (const bool portalStops : {false, true}) {
        SCOPED_TRACE(portalStops ? "the portal stops" : "the desktop closes the session");
        // Held by pointer so that one round can stop the portal while the hot keys live on; in the
        // other round it is destroyed after them.
        auto portal = std::make_unique<FakePortal>(QStringList{});
        PortalHotKeys hotKeys(*keymap_, "com.tolka.tervala", false);
        hotKeys.registerEventHotKey(spaceKey, superAlt, quick);
        ASSERT_TRUE(FakePortal::waitFor(
            [&] { return !hotKeys.desktopNote(spaceKey, superAlt, quick).has_value(); }));

        if (portalStops) {
            portal.reset();
        } else {
            portal->closeShortcuts();
        }
        // The note was gone once the keys were bound, so its return marks the end of the session.
        // Both ways of ending must give the same reason.
        ASSERT_TRUE(FakePortal::waitFor(
            [&] { return hotKeys.desktopNote(spaceKey, superAlt, quick).has_value(); }));
        EXPECT_NE(hotKeys.desktopNote(spaceKey, superAlt, quick)->find("단축키 세션을 닫아"),
                  std::string::npos);
        // A stopped portal has no record to read. With a live one the loop runs for 300 ms, so
        // that a repeated request would have time to arrive and raise the count above 1.
        if (portal) {
            FakePortal::waitFor([] { return false; }, 300ms);
            EXPECT_EQ(portal->argumentsOf("CreateSession").size(), 1);
        }
    }
}

class RemoteDesktopTest : public PortalTest {
protected:
    // Returns a session that is already started but has not settled: the desktop's answers come in
    // only when the loop runs. It works on the fixture's defaults and notes, which outlive it as
    // the test body owns the session.
    std::unique_ptr<RemoteDesktopSession> session(bool withClipboard, std::uint32_t version = 2,
                                                  RemoteDesktopSession::Deadlines deadlines = {}) {
        auto made = std::make_unique<RemoteDesktopSession>(defaults_, notes_, version,
                                                           withClipboard, deadlines);
        made->start();
        return made;
    }
    // True means only that the session left the starting state, whether it started, was refused or
    // failed, so the tests check the state afterwards. A set-up that takes over five seconds gives
    // false.
    static bool settles(const RemoteDesktopSession& session) {
        return FakePortal::waitFor([&] { return session.state() != State::starting; });
    }

    // Shared by all sessions of one test, which is how a second session finds the restore token
    // the first one stored. Tests that loop over cases replace what must not carry over.
    MemoryDefaults defaults_;
    SessionNotes notes_;
};

TEST_F(RemoteDesktopTest, AsksOnceForKeyboardAndClipboardAndKeepsTheRestoreToken) {
    auto log = std::make_shared<CapturingLogSink>();
    appLog().addSink(log);
    FakePortal portal({});
    std::unique_ptr<RemoteDesktopSession> first = session(true);
    // No loop has run since start(), so the desktop's answer cannot have been handled yet and the
    // note must already be there.
    EXPECT_FALSE(notes_.lines().empty()) << "the reason is shown while the desktop asks";
    ASSERT_TRUE(settles(*first));
    EXPECT_EQ(first->state(), State::started);
    EXPECT_TRUE(first->hasKeyboard());
    EXPECT_TRUE(first->hasClipboard());
    EXPECT_TRUE(notes_.lines().empty());
    EXPECT_EQ(defaults_.string(RemoteDesktopSession::restoreTokenKey), "token-1");

    // In the RemoteDesktop portal, types 1 is the keyboard alone and persist_mode 2 asks for a
    // grant that lasts until it is revoked. The defaults are still empty, so there is no token to
    // send.
    const QJsonObject selected = options(portal.argumentsOf("SelectDevices")[0].toArray());
    EXPECT_EQ(selected.value("types").toInt(), 1);
    EXPECT_EQ(selected.value("persist_mode").toInt(), 2);
    EXPECT_FALSE(selected.contains("restore_token"));
    QStringList order;
    for (const auto& call : portal.calls()) {
        order.append(call.toArray()[1].toString());
    }
    // The portal takes a clipboard request only for a session that has not started yet, so the
    // order of the two calls matters.
    EXPECT_LT(order.indexOf("RequestClipboard"), order.indexOf("Start"));

    first.reset();
    std::unique_ptr<RemoteDesktopSession> second = session(true);
    ASSERT_TRUE(settles(*second));
    // The portal's record goes on over both sessions, so index 1 is the second one's request. It
    // sends token-1 and gets token-2 back, which must replace the stored one, as a restore token
    // is good for a single use.
    EXPECT_EQ(options(portal.argumentsOf("SelectDevices")[1].toArray()).value("restore_token"),
              "token-1");
    EXPECT_EQ(defaults_.string(RemoteDesktopSession::restoreTokenKey), "token-2");
    appLog().removeSink(log);
    // Whoever has the token could ask for the session again, so no log message may contain one,
    // not even in part.
    for (const std::string& message : log->messages()) {
        EXPECT_EQ(message.find("token-"), std::string::npos) << message;
    }
}

// xdg-desktop-portal 1.16 (Debian 12) has version 1: no restore tokens, a dialog each start.
TEST_F(RemoteDesktopTest, VersionOneIsAskedNothingItDoesNotKnow) {
    FakePortal portal({"--rd-version", "1", "--no-clipboard"});
    // The session is told the version by its caller, so it has to match the one in the portal's
    // switches.
    std::unique_ptr<RemoteDesktopSession> started = session(false, 1);
    ASSERT_TRUE(settles(*started));
    EXPECT_TRUE(started->hasKeyboard());
    EXPECT_FALSE(started->hasClipboard());
    const QJsonObject selected = options(portal.argumentsOf("SelectDevices")[0].toArray());
    EXPECT_FALSE(selected.contains("persist_mode"));
    EXPECT_TRUE(portal.argumentsOf("RequestClipboard").isEmpty());
    EXPECT_FALSE(defaults_.string(RemoteDesktopSession::restoreTokenKey));
}

TEST_F(RemoteDesktopTest, ARefusalAClosedSessionOrASilentDialogLeavesNoKeysAndSaysWhy) {
    struct Case {
        QStringList switches;
        State ends;
    };
    for (const Case& each : {Case{{"--cancel-start"}, State::refused}, Case{{}, State::closed},
                             Case{{"--silent-start"}, State::failed}}) {
        SCOPED_TRACE(each.switches.join(" ").toStdString());
        // The cases share the fixture, so notes of an earlier round would spoil the count of
        // exactly one below.
        notes_ = SessionNotes();
        FakePortal portal(each.switches);
        // The short dialog limit makes the silent case fail after about 300 ms, well inside the
        // five seconds that settles allows.
        std::unique_ptr<RemoteDesktopSession> ended =
            session(true, 2, {.setUp = 1s, .dialog = 300ms});
        PortalKeyEventPoster keys(*ended);
        PortalPasteboard pasteboard(*ended);
        ASSERT_TRUE(settles(*ended));
        // This case has to start properly before it can be closed; the other two reach their final
        // state in settles.
        if (each.ends == State::closed) {
            ASSERT_EQ(ended->state(), State::started);
            portal.closeSession();
            ASSERT_TRUE(FakePortal::waitFor([&] { return ended->state() != State::started; }));
        }
        EXPECT_EQ(ended->state(), each.ends);
        // With no usable session each port refuses in its own way: no event is made, the item
        // count is absent rather than zero, and the write reports false.
        EXPECT_FALSE(keys.createKeyboardEvent(vKey, true));
        EXPECT_FALSE(pasteboard.itemCount());
        EXPECT_FALSE(pasteboard.writeObjects({{{Pasteboard::plainTextType, dataOf("x")}}}));
        ASSERT_EQ(notes_.lines().size(), 1U);
        if (each.ends == State::failed) {
            bool closedDialog = false;
            for (const auto& call : portal.calls()) {
                // The dialog belongs to a portal Request, so closing that object withdraws it;
                // closing the session would be recorded under another interface.
                closedDialog |= call.toArray()[0] == "Request" && call.toArray()[1] == "Close";
            }
            EXPECT_TRUE(closedDialog) << "the unanswered dialog is taken down";
        }
    }
}

// GNOME's dialog can leave the clipboard out; a paste would then paste the user's clipboard.
TEST_F(RemoteDesktopTest, ASessionStartedWithoutTheClipboardSendsNoKeysAndSaysWhy) {
    for (const char* refusal : {"--clipboard-disabled", "--clipboard-refused"}) {
        SCOPED_TRACE(refusal);
        auto log = std::make_shared<CapturingLogSink>();
        appLog().addSink(log);
        notes_ = SessionNotes();
        // Each refusal begins with no stored token, like a first start, so that the check for a
        // missing token below speaks for this round alone.
        defaults_ = MemoryDefaults();
        FakePortal portal({refusal});
        std::unique_ptr<RemoteDesktopSession> started = session(true);
        PortalKeyEventPoster keys(*started);
        PortalPasteboard pasteboard(*started);
        ASSERT_TRUE(settles(*started));
        // The state alone does not tell that keys may be sent: this session is started, yet it
        // asked for the clipboard and did not get it. A session made without asking for the
        // clipboard does send keys, as the evdev test shows.
        EXPECT_EQ(started->state(), State::started);
        EXPECT_FALSE(started->hasClipboard());
        EXPECT_FALSE(keys.createKeyboardEvent(vKey, true));
        EXPECT_FALSE(pasteboard.itemCount());
        EXPECT_FALSE(pasteboard.writeObjects({{{Pasteboard::plainTextType, dataOf("x")}}}));
        EXPECT_EQ(notes_.lines().size(), 1U);
        EXPECT_FALSE(defaults_.string(RemoteDesktopSession::restoreTokenKey))
            << "the next start asks again";
        appLog().removeSink(log);
        bool said = false;
        for (const std::string& message : log->messages()) {
            said |= message.find("no keys are sent") != std::string::npos;
        }
        EXPECT_TRUE(said);
    }
}

// xdg-desktop-portal 1.20.3 can crash on a clipboard transfer; the bus starts a new one that
// knows none of the program's sessions.
TEST_F(RemoteDesktopTest, APortalThatStopsEndsTheSessionAndSaysSo) {
    auto portal = std::make_unique<FakePortal>(QStringList{});
    std::unique_ptr<RemoteDesktopSession> started = session(true);
    PortalKeyEventPoster keys(*started);
    ASSERT_TRUE(settles(*started));
    ASSERT_EQ(started->state(), State::started);
    // The destructor runs the loop while it waits for the bus name to go, so the session may
    // already have noticed by the time the next wait begins.
    portal.reset();
    ASSERT_TRUE(FakePortal::waitFor([&] { return started->state() != State::started; }));
    EXPECT_EQ(started->state(), State::closed);
    EXPECT_FALSE(keys.createKeyboardEvent(vKey, true));
    EXPECT_EQ(notes_.lines().size(), 1U);
}

TEST_F(RemoteDesktopTest, KeysGoAsEvdevCodesWithTheirModifiers) {
    FakePortal portal({"--no-clipboard"});
    std::unique_ptr<RemoteDesktopSession> started = session(false);
    PortalKeyEventPoster keys(*started);
    ASSERT_TRUE(settles(*started));
    for (const bool down : {true, false}) {
        std::optional<KeyEvent> event = keys.createKeyboardEvent(vKey, down);
        ASSERT_TRUE(event);
        // Each event carries its own modifiers, and the poster wraps the key in them: V down
        // becomes Control down and V down, V up becomes V up and Control up. Two events thus make
        // the four calls awaited below.
        event->flags = EventFlags::control;
        keys.postAtSessionTap(*event);
    }
    ASSERT_TRUE(FakePortal::waitFor(
        [&] { return portal.argumentsOf("NotifyKeyboardKeycode").size() == 4; }));
    std::vector<std::pair<int, int>> sent;
    for (const auto& call : portal.argumentsOf("NotifyKeyboardKeycode")) {
        // NotifyKeyboardKeycode takes the session, options, key code and state, so entries 2 and 3
        // are the code and 1 for down or 0 for up. In evdev 29 is the left Control key and 47 is
        // V.
        sent.emplace_back(call.toArray()[2].toInt(), call.toArray()[3].toInt());
    }
    const std::vector<std::pair<int, int>> ctrlV = {{29, 1}, {47, 1}, {47, 0}, {29, 0}};
    EXPECT_EQ(sent, ctrlV);
}

class PortalPasteboardTest : public RemoteDesktopTest {};

Data bytes(const std::string& text) {
    return dataOf(text);
}

// GNOME 48 sends mime_types as (as), the portal's description says as.
TEST_F(PortalPasteboardTest, AnotherOwnersEveryTypeIsReadByteForByteOnceAnnounced) {
    // The length is given because the text contains NUL bytes, at which a plain C string would
    // end: 8 bytes of PNG signature, 4 of chunk length and 4 of chunk name make 16.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const QStringList& switches : {QStringList{}, QStringList{"--mime-struct"}}) {
        SCOPED_TRACE(switches.join(" ").toStdString());
        FakePortal portal(switches);
        std::unique_ptr<RemoteDesktopSession> started = session(true);
        PortalPasteboard pasteboard(*started);
        ASSERT_TRUE(settles(*started));
        EXPECT_FALSE(pasteboard.itemCount()) << "no owner has been announced";
        // Taken before the other owner appears; the test asks only that the count differs
        // afterwards, not by how much.
        const std::int64_t before = pasteboard.changeCount();

        portal.own({{"text/plain;charset=utf-8", "안녕하세요 😀"},
                    {"text/html", "<b>kept</b>"},
                    {"image/png", png}});
        // Three types of the same contents are one item, not three.
        ASSERT_TRUE(FakePortal::waitFor([&] { return pasteboard.itemCount() == 1U; }));
        EXPECT_NE(pasteboard.changeCount(), before);
        const std::optional<std::vector<PasteboardItem>> read = pasteboard.readContents(2s);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 1U);
        // Four entries come from three types: the UTF-8 text is also given under plainTextType,
        // ahead of the others. The comparison includes the order, in which the MIME types are
        // sorted by name.
        const PasteboardItem expected = {{Pasteboard::plainTextType, bytes("안녕하세요 😀")},
                                         {"image/png", bytes(png)},
                                         {"text/html", bytes("<b>kept</b>")},
                                         {"text/plain;charset=utf-8", bytes("안녕하세요 😀")}};
        EXPECT_EQ(read->front(), expected);
    }
}

TEST_F(PortalPasteboardTest, WhatTheProgramWritesIsServedBackByteForByte) {
    FakePortal portal({});
    std::unique_ptr<RemoteDesktopSession> started = session(true);
    PortalPasteboard pasteboard(*started);
    ASSERT_TRUE(settles(*started));
    // Three MiB is far more than a pipe takes in at once, so serving it cannot end with a single
    // write.
    const std::string large(std::size_t{3} * 1024 * 1024, '\x7f');
    const std::string png("\x89PNG\0\0", 6);
    ASSERT_TRUE(pasteboard.writeObjects({{{Pasteboard::plainTextType, bytes("번역 😀")},
                                          {"image/png", bytes(png)},
                                          {"application/x-large", bytes(large)}}}));
    const QJsonArray offered =
        options(portal.argumentsOf("SetSelection").last().toArray()).value("mime_types").toArray();
    EXPECT_TRUE(offered.contains("text/plain;charset=utf-8"));
    // UTF8_STRING was not written by name: the plain text is offered under more than one type, so
    // that programs asking for either get the same bytes.
    EXPECT_TRUE(offered.contains("UTF8_STRING"));
    EXPECT_TRUE(offered.contains("image/png"));
    EXPECT_EQ(pasteboard.itemCount(), 1U);
    EXPECT_EQ(portal.paste("UTF8_STRING"), "번역 😀");
    EXPECT_EQ(portal.paste("image/png"), png);
    EXPECT_EQ(portal.paste("application/x-large"), large);
    EXPECT_EQ(portal.paste("text/uri-list"), std::nullopt) << "a type never offered";
}

// A paste asked for just before the program gives the user's clipboard back is of contents the
// desktop has dropped: writing for it would take the portal down with every session.
TEST_F(PortalPasteboardTest, APasteOfContentsReplacedMeanwhileIsRefusedAndThePortalLives) {
    FakePortal portal({});
    std::unique_ptr<RemoteDesktopSession> started = session(true);
    PortalPasteboard pasteboard(*started);
    ASSERT_TRUE(settles(*started));
    ASSERT_TRUE(pasteboard.writeObjects({{{Pasteboard::plainTextType, bytes("번역")}}}));
    // A first paste shows that the contents are really served, so a later refusal cannot come from
    // an offer that never worked.
    ASSERT_EQ(portal.paste("text/plain;charset=utf-8"), "번역");

    // The loop does not run between this request and the second write, so the program meets the
    // old request only after its contents have been replaced.
    portal.askPaste("text/plain;charset=utf-8");
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.writeObjects({{{Pasteboard::plainTextType, bytes("사용자의 것")}}}));
    // This wait runs the loop, which brings in the stale request as well as this one; the new
    // paste must get the new text. A portal that had gone down would have left the session closed.
    EXPECT_EQ(portal.paste("text/plain;charset=utf-8"), "사용자의 것");
    EXPECT_EQ(started->state(), State::started);
    // Two writes make two calls; clearing in between must add none.
    EXPECT_EQ(portal.argumentsOf("SetSelection").size(), 2) << "an offer of no type is not made";
}

TEST_F(PortalPasteboardTest, AnOwnerThatNeverWritesGivesNothingWithinTheLimit) {
    FakePortal portal({"--silent-owner"});
    std::unique_ptr<RemoteDesktopSession> started = session(true);
    PortalPasteboard pasteboard(*started);
    ASSERT_TRUE(settles(*started));
    portal.own({{"text/plain", "kept"}});
    // The owner announces its types even though it will not send bytes, so the item is counted and
    // only reading it comes to nothing.
    ASSERT_TRUE(FakePortal::waitFor([&] { return pasteboard.itemCount() == 1U; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pasteboard.readContents(2s));
    // The bound is below the 2 s given to readContents, so a silent owner has to be given up
    // before that whole limit is used.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

}  // namespace
}  // namespace tervala::wayland
