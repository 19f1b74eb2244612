#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tervala/app/StatusMenu.h"
#include "tools/scenario/ReportText.h"
#include "tools/scenario/ScenarioReader.h"
#include "tools/scenario/ScenarioRunner.h"

namespace tervala::tools {
namespace {

using nlohmann::ordered_json;

ordered_json run(const char* text) {
    const Scenario scenario = ScenarioReader::read(text, "scene.json");
    return ScenarioRunner(scenario).run();
}

// A scene played on the desktop itself: typing, keys, the clipboard manager and defaults.
constexpr const char* desktopScene = R"({
  "defaults": {"didFirstLaunch": true, "count": 3, "name": "x",
               "stored": {"text": "{\"keyCode\":17}"}, "raw": {"base64": "AP8="}},
  "applications": [
    {"name": "chat", "pid": 11, "focused": {"text": "Hi "}},
    {"name": "mail", "pid": 12, "focused": {"text": "메일"}}
  ],
  "pasteboard": ["mine", [{"type": "public.png", "base64": "iVBO"}]],
  "steps": [
    {"type": "안녕"},
    {"type": "하세요", "composing": true},
    {"wait": 250},
    {"clipboardManagerWrites": ["copied elsewhere"]},
    {"front": "mail"},
    {"undo": "chat"},
    {"click": "Record"}
  ]
})";

TEST(ScenarioRunnerTest, ReportsWhatTheDesktopDidOnVirtualTime) {
    const ordered_json report = run(desktopScene);
    EXPECT_EQ(report["endMs"], 250);
    const ordered_json& chat = report["applications"][0];
    EXPECT_EQ(chat["front"], true);
    // The second typing is undone; the first stays, with its undo step.
    EXPECT_EQ(chat["focused"]["text"], "Hi 안녕");
    EXPECT_EQ(chat["focused"]["undoHistory"],
              ordered_json::parse(R"([{"text": "Hi ", "selection": [3, 0]}])"));
    EXPECT_EQ(report["applications"][1]["front"], false);
    EXPECT_EQ(report["pasteboard"],
              ordered_json::parse(
                  R"([[{"type": "public.utf8-plain-text", "text": "copied elsewhere"}]])"));
    EXPECT_EQ(report["clipboardManager"].size(), 2u);
    EXPECT_EQ(report["defaults"], ordered_json::parse(R"({"count": 3, "didFirstLaunch": true,
        "name": "x", "raw": {"base64": "AP8="}, "stored": {"text": "{\"keyCode\":17}"}})"));
    EXPECT_EQ(report["problems"], ordered_json::parse(R"(["step 7: no settings window is open"])"));
}

TEST(ScenarioRunnerTest, LeavesASyllableInCompositionWhenAsked) {
    const ordered_json report = run(R"({
      "applications": [{"name": "chat", "pid": 11, "focused": {"text": ""}}],
      "steps": [{"type": "안녕", "composing": true}]})");
    EXPECT_EQ(report["applications"][0]["focused"]["text"], "안");
    EXPECT_EQ(report["applications"][0]["focused"]["composing"], "녕");
}

// A quick translation: a snapshot keeps each moment, and the status item dims during the run.
TEST(ScenarioRunnerTest, SnapshotsKeepTheirMomentAndTheStatusItemShowsTheRunDimmed) {
    const ordered_json report = run(R"({
      "defaults": {"didFirstLaunch": true},
      "translation": {"phrases": {"안녕": "Hello"}},
      "applications": [{"name": "chat", "pid": 11, "focused": {"text": "안녕"}},
                       {"name": "idle", "pid": 12, "focused": null}],
      "pasteboard": ["mine"],
      "steps": [{"snapshot": "before"}, {"press": "option+tab"}, {"wait": 1000},
                {"snapshot": "after"}]})");
    EXPECT_EQ(report["snapshots"][0], ordered_json::parse(R"({"label": "before", "ms": 0,
        "applications": [{"name": "chat", "text": "안녕", "selection": [2, 0]},
                         {"name": "idle", "text": null, "selection": null}],
        "pasteboard": [[{"type": "public.utf8-plain-text", "text": "mine"}]]})"));
    EXPECT_EQ(report["snapshots"][1]["ms"], 1000);
    EXPECT_EQ(report["snapshots"][1]["applications"][0]["text"], "Hello");
    std::vector<std::string> images;
    for (const ordered_json& state : report["statusItem"]) {
        images.push_back(state["image"]);
    }
    EXPECT_EQ(images, (std::vector<std::string>{"온다라, template, alpha 1.0",
                                                "온다라, template, alpha 0.4",
                                                "온다라, template, alpha 1.0"}));
}

// Lines of the report's log, without their times.
std::vector<std::string> logMessages(const ordered_json& report) {
    std::vector<std::string> messages;
    for (const ordered_json& line : report["log"]) {
        messages.push_back(line["message"]);
    }
    return messages;
}

TEST(ScenarioRunnerTest, TheSystemsServicesAndTheBundleAreSetByTheScene) {
    const ordered_json report = run(R"({
      "displayName": "Tervala", "eventTapFails": true, "hotKeysHeldByOthers": ["option+tab"],
      "permissionNotifies": true, "loginItemError": "not allowed",
      "steps": [{"permission": false}, {"wait": 1000}]
    })");
    EXPECT_TRUE(report["statusItem"][0]["toolTip"].get<std::string>().starts_with("Tervala — "));
    const std::vector<std::string> log = logMessages(report);
    EXPECT_NE(std::ranges::find(log, "shortcut 1 ⌥Tab via none"), log.end());
    // The system's notification tells the program at once, without waiting for a poll.
    EXPECT_EQ(report["statusItem"].back()["ms"], 300);
    EXPECT_EQ(report["statusItem"].back()["title"], StatusMenu::warningSign);
    // The first launch's login item was refused, so it stays off.
    EXPECT_EQ(report["defaults"].contains("launchAtLogin"), false);
}

TEST(ScenarioRunnerTest, ARussianLayoutWithCapsLockStillCopiesAndPastes) {
    const ordered_json report = run(R"({
      "defaults": {"didFirstLaunch": true}, "keyboardLayout": "russian", "capsLock": true,
      "applications": [{"name": "old", "pid": 11, "focused": {"text": "안녕하세요"},
                        "behaviours": {"accessible": false}}],
      "steps": [{"press": "option+tab"}, {"wait": 2000}]
    })");
    EXPECT_EQ(report["applications"][0]["focused"]["text"], "Hello");
}

TEST(ScenarioRunnerTest, TheProgramItselfCanBeInFrontAndOpensSettingsAddresses) {
    const ordered_json report = run(R"({
      "defaults": {"didFirstLaunch": true}, "permission": false,
      "steps": [{"reopen": true}, {"front": "tervala"}, {"click": "설정 열기"},
                {"closeSettings": true}]
    })");
    EXPECT_EQ(report["urlsOpened"].size(), 1u);
    // Shown when reopened, then closed: each state with its moment.
    ASSERT_EQ(report["settings"].size(), 2u);
    EXPECT_TRUE(report["settings"][0]["outline"].is_string());
    EXPECT_TRUE(report["settings"][1]["outline"].is_null());
    EXPECT_FALSE(report["mainMenu"].empty());
}

TEST(ScenarioRunnerTest, AScenarioPhraseReplacesTheServicesOwn) {
    const ordered_json report = run(R"({
      "defaults": {"didFirstLaunch": true},
      "translation": {"phrases": {"안녕하세요": "Good day"}},
      "applications": [{"name": "chat", "pid": 11, "focused": {"text": "안녕하세요"}}],
      "steps": [{"press": "option+tab"}, {"wait": 1000}]})");
    EXPECT_EQ(report["applications"][0]["focused"]["text"], "Good day");
}

TEST(ScenarioRunnerTest, TheSameScenarioGivesTheSameReportByteForByte) {
    const Scenario scenario = ScenarioReader::read(desktopScene, "scene.json");
    const std::string first = ReportText::render(ScenarioRunner(scenario).run());
    const std::string second = ReportText::render(ScenarioRunner(scenario).run());
    EXPECT_EQ(first, second);
    EXPECT_EQ(ScenarioRunner(scenario).run().dump(), ScenarioRunner(scenario).run().dump());
}

TEST(ScenarioRunnerTest, TextReportShowsNestingPlainListsAndTexts) {
    const ordered_json report = ordered_json::parse(
        R"({"a": [1, 2], "b": [{"c": "x", "d": null}], "e": "two\nlines", "f": [], "g": [[{"h": 1}]]})");
    EXPECT_EQ(ReportText::render(report),
              "a: [1,2]\n"
              "b:\n"
              "  - c: \"x\"\n"
              "    d: (none)\n"
              "e: |\n"
              "    two\n"
              "    lines\n"
              "f: []\n"
              "g:\n"
              "  - - h: 1\n");
}

}  // namespace
}  // namespace tervala::tools
