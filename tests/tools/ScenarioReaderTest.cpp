#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "testing/TempFolder.h"
#include "tools/scenario/ScenarioBudget.h"
#include "tools/scenario/ScenarioError.h"
#include "tools/scenario/ScenarioReader.h"

namespace tervala::tools {
namespace {

struct Refusal {
    const char* what;
    const char* scenario;
    const char* message;
};

const Refusal refusals[] = {
    {"malformed JSON", "{\n  \"steps\": [\n    {\"wait\": 10},\n  ]\n}",
     "bad.json: malformed JSON: parse error at line 4, column 3: syntax error while parsing value "
     "- unexpected ']'; expected '[', '{', or a literal"},
    {"a number too large for a double", "{\n  \"mouse\": [1e400, 0]\n}",
     "bad.json: malformed JSON: parse error at line 2, column 17: number overflow parsing "
     "'1e400'"},
    {"not an object", "[]",
     "bad.json: at the top: expected an object with the keys comment, defaults, permission, "
     "secureInput, screens, mainScreen, mouse, translation, tools, applications, front, "
     "pasteboard, hotKeysHeldByOthers, keyboardLayout, capsLock, eventTapFails, loginItemError, "
     "displayName, permissionNotifies, steps, found an array"},
    {"unknown top key", R"({"step": []})",
     "bad.json: at /step: unknown key; expected one of comment, defaults, permission, "
     "secureInput, screens, mainScreen, mouse, translation, tools, applications, front, "
     "pasteboard, hotKeysHeldByOthers, keyboardLayout, capsLock, eventTapFails, loginItemError, "
     "displayName, permissionNotifies, steps"},
    {"unknown element key",
     R"({"applications": [{"name": "a", "pid": 1, "focused": {"txt": "x"}}]})",
     "bad.json: at /applications/0/focused/txt: unknown key; expected one of role, subrole, "
     "hasValue, text, selection, settable, frame, reportsSelection, valueIsAttributed"},
    {"wrong type", R"({"permission": "yes"})",
     "bad.json: at /permission: expected true or false, found the string \"yes\""},
    {"missing pid", R"({"applications": [{"name": "a"}]})",
     "bad.json: at /applications/0/pid: missing; a value is required here"},
    {"pid used twice", R"({"applications": [{"name": "a", "pid": 7}, {"name": "b", "pid": 7}]})",
     "bad.json: at /applications/1/pid: expected a pid no other application has (\"a\" has it), "
     "found the number 7"},
    {"step names no application",
     R"({"applications": [{"name": "chat", "pid": 7}], "steps": [{"undo": "mail"}]})",
     "bad.json: at /steps/0/undo: expected the name of an application of the scene (chat), "
     "found the string \"mail\""},
    {"an application named as the program", R"({"applications": [{"name": "tervala", "pid": 7}]})",
     "bad.json: at /applications/0/name: expected a name other than \"tervala\", which stands "
     "for the program, found the string \"tervala\""},
    {"unknown keyboard layout", R"({"keyboardLayout": "colemak"})",
     "bad.json: at /keyboardLayout: expected one of \"us\", \"dvorak\", \"russian\", found the "
     "string \"colemak\""},
    {"front names no application", R"({"front": "chat"})",
     "bad.json: at /front: expected the name of an application of the scene (there are none), "
     "found the string \"chat\""},
    {"unknown action", R"({"steps": [{"jump": 1}]})",
     "bad.json: at /steps/0: expected a step object with one of the actions type, press, post, "
     "wait, front, permission, secureInput, clipboardManagerWrites, openStatusMenu, "
     "chooseMenuItem, reopen, click, choose, toggle, typeInSettings, keyInSettings, "
     "closeSettings, undo, snapshot, found an object"},
    {"two actions", R"({"steps": [{"wait": 1, "post": "x"}]})",
     "bad.json: at /steps/0: expected one action per step, not both \"post\" and \"wait\", "
     "found an object"},
    {"unknown step modifier", R"({"steps": [{"wait": 1, "holdMs": 5}]})",
     "bad.json: at /steps/0/holdMs: unknown key; expected one of wait, comment"},
    {"bad key combination", R"({"steps": [{"press": "hyper+tab"}]})",
     "bad.json: at /steps/0/press: expected a key combination such as \"option+tab\" or "
     "\"command+z\", found the string \"hyper+tab\""},
    {"wait too long", R"({"steps": [{"wait": 99999999999}]})",
     "bad.json: at /steps/0/wait: expected a whole number from 0 to 3600000, found the number "
     "99999999999"},
    {"negative wait", R"({"steps": [{"wait": -1}]})",
     "bad.json: at /steps/0/wait: expected a whole number from 0 to 3600000, found the number -1"},
    {"unknown pack state", R"({"translation": {"pack": "maybe"}})",
     "bad.json: at /translation/pack: expected one of \"installed\", \"supported\", "
     "\"unsupported\", found the string \"maybe\""},
    {"tool that is not an AI tool", R"({"tools": [{"name": "bash"}]})",
     R"(bad.json: at /tools/0/name: expected "claude" or "codex", found the string "bash")"},
    {"tool step that moves the clock",
     R"({"tools": [{"name": "claude", "whileRunning": [{"wait": 5}]}]})",
     "bad.json: at /tools/0/whileRunning/0: expected a step object with one of the actions type, "
     "front, permission, secureInput, clipboardManagerWrites, snapshot, found an object"},
    {"snapshot without a label", R"({"steps": [{"snapshot": true}]})",
     "bad.json: at /steps/0/snapshot: expected a string, found true"},
    {"bad base64", R"({"defaults": {"k": {"base64": "***"}}})",
     "bad.json: at /defaults/k/base64: expected standard padded base64, found the string \"***\""},
    {"data with both forms", R"({"pasteboard": [[{"type": "t", "text": "a", "base64": "YQ=="}]]})",
     "bad.json: at /pasteboard/0/0: expected an object with either \"text\" or \"base64\", found "
     "an "
     "object"},
    {"a defaults value of no type", R"({"defaults": {"k": 1.5}})",
     "bad.json: at /defaults/k: expected a string, true or false, a whole number, or data as "
     "{\"text\": ...} or {\"base64\": ...}, found the number 1.5"},
    {"a key with a slash in the pointer", R"({"defaults": {"a/b": null}})",
     "bad.json: at /defaults/a~1b: expected a string, true or false, a whole number, or data as "
     "{\"text\": ...} or {\"base64\": ...}, found null"},
    {"a key given twice", R"({"permission": true, "permission": false})",
     "bad.json: at /permission: a key given twice in one object"},
    {"a key given twice in a step", R"({"steps": [{"wait": 1}, {"wait": 1, "wait": 2}]})",
     "bad.json: at /steps/1/wait: a key given twice in one object"},
    {"a NUL in a text", R"({"steps": [{"wait": 1}, {"type": "a\u0000b"}]})",
     "bad.json: at /steps/1/type: a text holding a NUL character"},
    {"a NUL in a key", R"({"defaults": {"k\u0000": 1}})",
     "bad.json: at /defaults: a text holding a NUL character"},
    {"a comment that is no text", R"({"comment": 5})",
     "bad.json: at /comment: expected a string, found the number 5"},
    {"a step's comment that is no text", R"({"steps": [{"wait": 1, "comment": ["x"]}]})",
     "bad.json: at /steps/0/comment: expected a string, found an array"},
};

TEST(ScenarioReaderTest, RefusesEachMistakeNamingThePlaceAndWhatWasExpected) {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        try {
            ScenarioReader::read(refusal.scenario, "bad.json");
            ADD_FAILURE() << "read without a refusal";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.what(), std::string(refusal.message));
        }
    }
}

TEST(ScenarioReaderTest, RefusesAFileThatCannotBeRead) {
    EXPECT_THROW(ScenarioReader::readFile("/nonexistent/scenario.json"), ScenarioError);
}

// A scenario of count copies of step, and then last if there is one.
std::string stepsOf(std::size_t count, const std::string& step, const std::string& last = "") {
    std::string steps;
    for (std::size_t i = 0; i < count; ++i) {
        steps += (i == 0 ? "" : ", ") + step;
    }
    return R"({"steps": [)" + steps + (last.empty() ? "" : ", " + last) + "]}";
}

// However a file is written, it plays in seconds: the budget is counted over the whole file,
// tools' steps too, and the step that goes over it is named.
TEST(ScenarioReaderTest, RefusesAScenarioOverItsBudget) {
    const std::string hour = R"({"wait": 3600000})";
    const std::string typed = R"({"type": ")" + std::string(60'000, 'a') + R"("})";
    struct Case {
        const char* name;
        std::string scenario;
        const char* message;
    };
    const Case cases[] = {
        {"steps", stepsOf(ScenarioBudget::mostSteps, R"({"wait": 0})", R"({"reopen": true})"),
         "bad.json: at /steps/10000: over a scenario's budget of 10000 steps in all"},
        {"repeated presses", stepsOf(100, R"({"press": "option+tab", "repeats": 99})", hour),
         "bad.json: at /steps/100: over a scenario's budget of 10000 steps in all"},
        {"virtual time", stepsOf(24, hour, R"({"press": "option+tab", "holdMs": 1})"),
         "bad.json: at /steps/24: over a scenario's budget of 24 hours of waits and holds in all"},
        {"typed text",
         stepsOf(1, typed, R"({"typeInSettings": ")" + std::string(40'001, 'a') + "\"}"),
         "bad.json: at /steps/1: over a scenario's budget of 100000 typed characters in all"},
        {"typed while a tool runs",
         R"({"tools": [{"name": "claude", "whileRunning": [)" + typed + "]}], " +
             stepsOf(1, typed).substr(1),
         "bad.json: at /steps/0: over a scenario's budget of 100000 typed characters in all"},
        {"bytes", R"({"comment": ")" + std::string(ScenarioBudget::mostBytes, ' ') + R"("})",
         "bad.json: over a scenario's budget of 1048576 bytes of text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ScenarioReader::read(c.scenario, "bad.json");
            ADD_FAILURE() << "read without a refusal";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(error.what(), std::string(c.message));
        }
    }
    // Up to the budget, all is read.
    EXPECT_EQ(ScenarioReader::read(stepsOf(24, hour), "full.json").steps.size(), 24U);
    EXPECT_EQ(
        ScenarioReader::read(stepsOf(100, R"({"press": "option+tab", "repeats": 99})"), "full.json")
            .steps.size(),
        100U);
}

std::string refusalOfFile(const std::string& path) {
    try {
        ScenarioReader::readFile(path);
    } catch (const ScenarioError& error) {
        return error.what();
    }
    return "read without a refusal";
}

// Neither an endless device, a FIFO that nobody writes nor a huge file holds the reader.
TEST(ScenarioReaderTest, RefusesWhatIsNoRegularFileAndAHugeFileUnread) {
    const testing::TempFolder folder;
    const std::string fifo = folder.path + "/fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        EXPECT_EQ(refusalOfFile(path), path + ": not a regular file");
    }
    folder.write("huge.json", std::string(ScenarioBudget::mostBytes * 4, ' '));
    EXPECT_EQ(refusalOfFile(folder.path + "/huge.json"),
              folder.path + "/huge.json: over a scenario's budget of 1048576 bytes of text");
}

TEST(ScenarioReaderTest, ResolvesNamesAndDefaultsTheCaretToTheTextsEnd) {
    const Scenario scenario = ScenarioReader::read(
        R"({"applications": [{"name": "a", "pid": 3, "bundleId": null, "focused": {"text": "가나"}},
                             {"name": "b", "pid": 4}],
            "front": "b",
            "tools": [{"name": "codex", "whileRunning": [{"front": "a"}]}],
            "steps": [{"undo": "a"}, {"press": "control+option+shift+command+f5", "holdMs": 20}]})",
        "folder/good.json");
    EXPECT_EQ(scenario.name, "good.json");
    ASSERT_EQ(scenario.applications.size(), 2u);
    EXPECT_EQ(scenario.applications[0].app.bundleIdentifier, std::nullopt);
    EXPECT_EQ(scenario.applications[0].focused->selection, (TextRange{2, 0}));
    EXPECT_EQ(scenario.frontPid, 4);
    EXPECT_EQ(scenario.tools[0].path, "/Users/tester/.local/bin/codex");
    EXPECT_EQ(std::get<Scenario::Front>(scenario.tools[0].whileRunning[0]).pid, 3);
    EXPECT_EQ(std::get<Scenario::Undo>(scenario.steps[0]).pid, 3);
    const auto& press = std::get<Scenario::Press>(scenario.steps[1]);
    EXPECT_EQ(press.keys.name(), "control+option+shift+command+f5");
    EXPECT_EQ(press.hold, std::chrono::milliseconds(20));
}

TEST(ScenarioReaderTest, ALayoutWithoutLatinLettersIsBackedByTheUSOneAndTheProgramCanBeInFront) {
    const Scenario scenario = ScenarioReader::read(
        R"({"keyboardLayout": "russian", "steps": [{"front": "tervala"}]})", "good.json");
    EXPECT_EQ(scenario.keyboardLayout, sim::SimInputSources::russian);
    EXPECT_EQ(scenario.asciiCapableLayout, sim::SimInputSources::us);
    EXPECT_EQ(std::get<Scenario::Front>(scenario.steps[0]).pid, Scenario::programPid);
}

}  // namespace
}  // namespace tervala::tools
