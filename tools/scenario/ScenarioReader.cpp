#include "tools/scenario/ScenarioReader.h"

#include <array>
#include <chrono>
#include <fstream>
#include <span>

#include "support/Base64.h"
#include "support/Utf16.h"
#include "tools/scenario/JsonText.h"
#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

// Long enough for any wait a person would script, short enough that no run hangs.
constexpr std::int64_t longestWaitMs = 3'600'000;
constexpr std::int64_t mostRepeats = 100;

// Every step is an object with exactly one of these keys.
constexpr std::array<std::string_view, 19> actions = {
    "type",           "press",          "post",           "wait",
    "front",          "permission",     "secureInput",    "clipboardManagerWrites",
    "openStatusMenu", "chooseMenuItem", "reopen",         "click",
    "choose",         "toggle",         "typeInSettings", "keyInSettings",
    "closeSettings",  "undo",           "snapshot"};

template <class Value, std::size_t count>
Value oneOf(const JsonPlace& place,
            const std::array<std::pair<std::string_view, Value>, count>& table) {
    std::string expected;
    for (const auto& [name, value] : table) {
        if (place.value().is_string() && place.value().get<std::string>() == name) {
            return value;
        }
        expected += (expected.empty() ? "" : ", ") + std::string("\"") + std::string(name) + "\"";
    }
    place.fail("one of " + expected);
}

Duration milliseconds(const JsonPlace& place) {
    return std::chrono::milliseconds(place.integer(0, longestWaitMs));
}

TranslationError::Kind errorKind(const JsonPlace& place) {
    using Kind = TranslationError::Kind;
    return oneOf<Kind, 4>(place, {{{"notInstalled", Kind::notInstalled},
                                   {"nothingToTranslate", Kind::nothingToTranslate},
                                   {"unsupportedLanguagePairing", Kind::unsupportedLanguagePairing},
                                   {"other", Kind::other}}});
}

KeyCombination keyCombination(const JsonPlace& place) {
    const std::optional<KeyCombination> keys =
        place.value().is_string() ? KeyCombination::parse(place.string()) : std::nullopt;
    if (!keys) {
        place.fail(R"(a key combination such as "option+tab" or "command+z")");
    }
    return *keys;
}

Rect rect(const JsonPlace& place) {
    if (place.arraySize() != 4) {
        place.fail("a rectangle [x, y, width, height]");
    }
    return {place.element(0).number(), place.element(1).number(), place.element(2).number(),
            place.element(3).number()};
}

Point point(const JsonPlace& place) {
    if (place.arraySize() != 2) {
        place.fail("a point [x, y]");
    }
    return {place.element(0).number(), place.element(1).number()};
}

TextRange textRange(const JsonPlace& place) {
    if (place.arraySize() != 2) {
        place.fail("a range [location, length]");
    }
    constexpr std::int64_t longest = 1'000'000;
    return {place.element(0).integer(0, longest), place.element(1).integer(0, longest)};
}

Data bytes(const JsonPlace& place) {
    if (place.has("text")) {
        return dataOf(place.member("text").string());
    }
    const JsonPlace encoded = place.member("base64");
    const std::optional<Data> data = base64Decode(encoded.string());
    if (!data) {
        encoded.fail("standard padded base64");
    }
    return *data;
}

// Either {"text": ...} or {"base64": ...}.
Data textOrBytes(const JsonPlace& place, std::initializer_list<std::string_view> keys) {
    place.object(keys);
    if (place.has("text") == place.has("base64")) {
        place.fail(R"(an object with either "text" or "base64")");
    }
    return bytes(place);
}

DefaultsValue defaultsValue(const JsonPlace& place) {
    const nlohmann::json& value = place.value();
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number_integer()) {
        return place.integer(INT64_MIN, INT64_MAX);
    }
    if (!value.is_object()) {
        place.fail(
            "a string, true or false, a whole number, or data as {\"text\": ...} or "
            "{\"base64\": ...}");
    }
    return textOrBytes(place, {"text", "base64"});
}

PasteboardItem pasteboardItem(const JsonPlace& place) {
    if (place.value().is_string()) {
        return {{Pasteboard::plainTextType, dataOf(place.string())}};
    }
    PasteboardItem item;
    for (std::size_t i = 0; i < place.arraySize(); ++i) {
        const JsonPlace entry = place.element(i);
        entry.object({"type", "text", "base64"});
        item.push_back(
            {entry.member("type").string(), textOrBytes(entry, {"type", "text", "base64"})});
    }
    return item;
}

std::vector<PasteboardItem> pasteboardItems(const JsonPlace& place) {
    std::vector<PasteboardItem> items;
    for (std::size_t i = 0; i < place.arraySize(); ++i) {
        items.push_back(pasteboardItem(place.element(i)));
    }
    return items;
}

std::optional<std::string> optionalString(const JsonPlace& place) {
    return place.value().is_null() ? std::nullopt : std::optional(place.string());
}

// The keys of an object whose keys are free, such as defaults or phrases.
std::vector<std::string> anyKeys(const JsonPlace& place, const std::string& what) {
    if (!place.value().is_object()) {
        place.fail("an object of " + what);
    }
    std::vector<std::string> keys;
    for (const auto& [key, unused] : place.value().items()) {
        keys.push_back(key);
    }
    return keys;
}

void requireTrue(const JsonPlace& place) {
    if (!place.value().is_boolean() || !place.boolean()) {
        place.fail("true");
    }
}

}  // namespace

// Only a regular file is opened, so that a FIFO cannot hold the reader forever, and it is read
// one byte past the budget at most, so that a huge file is refused rather than read whole.
Scenario ScenarioReader::readFile(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error)) {
        throw ScenarioError(file.string() + ": not a regular file");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw ScenarioError(file.string() + ": cannot be read");
    }
    std::string text(ScenarioBudget::mostBytes + 1, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (stream.bad()) {
        throw ScenarioError(file.string() + ": cannot be read");
    }
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return read(text, file.string());
}

Scenario ScenarioReader::read(std::string_view text, const std::string& fileName) {
    try {
        ScenarioBudget::checkSize(text.size());
        const nlohmann::json document = parseJsonText(text);
        Scenario scenario = ScenarioReader().scenario(JsonPlace(document, ""));
        scenario.name = std::filesystem::path(fileName).filename().string();
        return scenario;
    } catch (const ScenarioError& error) {
        throw ScenarioError(fileName + ": " + error.what());
    }
}

Scenario ScenarioReader::scenario(const JsonPlace& top) {
    top.object({"comment",
                "defaults",
                "permission",
                "secureInput",
                "screens",
                "mainScreen",
                "mouse",
                "translation",
                "tools",
                "applications",
                "front",
                "pasteboard",
                "hotKeysHeldByOthers",
                "keyboardLayout",
                "capsLock",
                "eventTapFails",
                "loginItemError",
                "displayName",
                "permissionNotifies",
                "steps"});
    Scenario scenario;
    readScene(top, scenario);
    if (top.has("steps")) {
        scenario.steps = steps(top.member("steps"), false);
    }
    return scenario;
}

void ScenarioReader::readScene(const JsonPlace& top, Scenario& scenario) {
    if (top.has("defaults")) {
        const JsonPlace defaults = top.member("defaults");
        for (const std::string& key : anyKeys(defaults, "keys and their values")) {
            scenario.defaults[key] = defaultsValue(defaults.member(key));
        }
    }
    if (top.has("permission")) {
        scenario.permission = top.member("permission").boolean();
    }
    if (top.has("secureInput")) {
        scenario.secureInput = top.member("secureInput").boolean();
    }
    scenario.screens = screens(top);
    if (top.has("translation")) {
        scenario.translation = translation(top.member("translation"));
    }
    if (top.has("applications")) {
        const JsonPlace applications = top.member("applications");
        for (std::size_t i = 0; i < applications.arraySize(); ++i) {
            scenario.applications.push_back(application(applications.element(i)));
        }
    }
    // After the applications, which the tools' desktop steps may name.
    if (top.has("tools")) {
        const JsonPlace tools = top.member("tools");
        for (std::size_t i = 0; i < tools.arraySize(); ++i) {
            scenario.tools.push_back(tool(tools.element(i), sim::SimFileSystem().home));
        }
    }
    if (top.has("front")) {
        scenario.frontPid = pidOf(top.member("front"));
    }
    if (top.has("pasteboard")) {
        scenario.pasteboard = pasteboardItems(top.member("pasteboard"));
    }
    if (top.has("hotKeysHeldByOthers")) {
        const JsonPlace held = top.member("hotKeysHeldByOthers");
        for (std::size_t i = 0; i < held.arraySize(); ++i) {
            const KeyCombination keys = keyCombination(held.element(i));
            scenario.hotKeysHeldByOthers.insert({keys.keyCode, keys.carbonModifiers()});
        }
    }
    readSystem(top, scenario);
}

void ScenarioReader::readSystem(const JsonPlace& top, Scenario& scenario) const {
    if (top.has("keyboardLayout")) {
        using Sources = sim::SimInputSources;
        scenario.keyboardLayout = oneOf<std::string, 3>(
            top.member("keyboardLayout"),
            {{{"us", Sources::us}, {"dvorak", Sources::dvorak}, {"russian", Sources::russian}}});
        // A layout without Latin letters types its commands through the U.S. one.
        scenario.asciiCapableLayout =
            scenario.keyboardLayout == Sources::russian ? Sources::us : scenario.keyboardLayout;
    }
    const std::array<std::pair<std::string_view, bool*>, 3> flags = {{
        {"capsLock", &scenario.capsLock},
        {"eventTapFails", &scenario.eventTapFails},
        {"permissionNotifies", &scenario.permissionNotifies},
    }};
    for (const auto& [key, flag] : flags) {
        if (top.has(key)) {
            *flag = top.member(key).boolean();
        }
    }
    if (top.has("loginItemError")) {
        scenario.loginItemError = top.member("loginItemError").string();
    }
    if (top.has("displayName")) {
        scenario.displayName = top.member("displayName").string();
    }
}

Scenario::Application ScenarioReader::application(const JsonPlace& place) {
    place.object({"name", "pid", "bundleId", "focused", "behaviours"});
    const JsonPlace name = place.member("name");
    const JsonPlace pid = place.member("pid");
    Scenario::Application application{
        name.string(),
        sim::SimDesktopApp(
            static_cast<int>(pid.integer(1, 99'999)),
            place.has("bundleId") ? optionalString(place.member("bundleId")) : std::nullopt),
        std::nullopt};
    if (pids_.contains(application.name)) {
        name.fail("a name no other application has");
    }
    if (application.name == Scenario::programName) {
        name.fail(std::string("a name other than \"") + Scenario::programName +
                  "\", which stands for the program");
    }
    for (const auto& [otherName, otherPid] : pids_) {
        if (otherPid == application.app.pid) {
            pid.fail("a pid no other application has (\"" + otherName + "\" has it)");
        }
    }
    pids_[application.name] = application.app.pid;
    if (place.has("focused") && !place.value().at("focused").is_null()) {
        application.focused = element(place.member("focused"));
        application.focused->pid = application.app.pid;
    }
    if (place.has("behaviours")) {
        behaviours(place.member("behaviours"), application.app);
    }
    return application;
}

sim::SimElement ScenarioReader::element(const JsonPlace& place) const {
    place.object({"role", "subrole", "hasValue", "text", "selection", "settable", "frame",
                  "reportsSelection", "valueIsAttributed"});
    sim::SimElement element;
    if (place.has("role")) {
        element.role = optionalString(place.member("role"));
    }
    if (place.has("subrole")) {
        element.subrole = optionalString(place.member("subrole"));
    }
    if (place.has("hasValue")) {
        element.hasValue = place.member("hasValue").boolean();
    }
    if (place.has("reportsSelection")) {
        element.reportsSelection = place.member("reportsSelection").boolean();
    }
    if (place.has("valueIsAttributed")) {
        element.valueIsAttributed = place.member("valueIsAttributed").boolean();
    }
    if (place.has("text")) {
        element.value = utf16(place.member("text").string());
    }
    element.selection = {static_cast<std::int64_t>(element.value.size()), 0};
    if (place.has("selection")) {
        element.selection = textRange(place.member("selection"));
    }
    if (place.has("settable")) {
        const JsonPlace settable = place.member("settable");
        element.settable.clear();
        for (std::size_t i = 0; i < settable.arraySize(); ++i) {
            element.settable.insert(settable.element(i).string());
        }
    }
    if (place.has("frame")) {
        element.frame = rect(place.member("frame"));
    }
    return element;
}

void ScenarioReader::behaviours(const JsonPlace& place, sim::SimDesktopApp& app) const {
    place.object({"accessible", "treeNeedsManualAccessibility", "acceptsManualAccessibility",
                  "ignoresSelectedTextRange", "selectedTextWrite", "extraOnWrite", "answersCopy",
                  "answers"});
    const std::array<std::pair<std::string_view, bool*>, 6> flags = {{
        {"accessible", &app.accessible},
        {"treeNeedsManualAccessibility", &app.treeNeedsManualAccessibility},
        {"acceptsManualAccessibility", &app.acceptsManualAccessibility},
        {"ignoresSelectedTextRange", &app.ignoresSelectedTextRange},
        {"answersCopy", &app.answersCopy},
        {"answers", &app.answers},
    }};
    for (const auto& [key, flag] : flags) {
        if (place.has(key)) {
            *flag = place.member(key).boolean();
        }
    }
    if (place.has("selectedTextWrite")) {
        using Write = sim::SimDesktopApp::SelectedTextWrite;
        app.selectedTextWrite = oneOf<Write, 4>(place.member("selectedTextWrite"),
                                                {{{"replaces", Write::replaces},
                                                  {"changesNothing", Write::changesNothing},
                                                  {"changesMore", Write::changesMore},
                                                  {"replacesLate", Write::replacesLate}}});
    }
    if (place.has("extraOnWrite")) {
        app.extraOnWrite = utf16(place.member("extraOnWrite").string());
    }
}

Scenario::Translation ScenarioReader::translation(const JsonPlace& place) const {
    place.object({"pack", "offersStrategy", "latencyMs", "downloadMs", "downloadRefused", "phrases",
                  "failEvery", "failRequest"});
    Scenario::Translation translation;
    if (place.has("pack")) {
        translation.packStatus = oneOf<LanguageStatus, 3>(
            place.member("pack"), {{{"installed", LanguageStatus::installed},
                                    {"supported", LanguageStatus::supported},
                                    {"unsupported", LanguageStatus::unsupported}}});
    }
    if (place.has("offersStrategy")) {
        translation.strategyOffered = place.member("offersStrategy").boolean();
    }
    if (place.has("latencyMs")) {
        translation.latency = milliseconds(place.member("latencyMs"));
    }
    if (place.has("downloadMs")) {
        translation.downloadTime = milliseconds(place.member("downloadMs"));
    }
    if (place.has("downloadRefused")) {
        translation.downloadRefused = place.member("downloadRefused").boolean();
    }
    if (place.has("phrases")) {
        const JsonPlace phrases = place.member("phrases");
        for (const std::string& korean : anyKeys(phrases, "Korean lines and their English")) {
            translation.phrases[korean] = phrases.member(korean).string();
        }
    }
    if (place.has("failEvery")) {
        translation.failEvery = errorKind(place.member("failEvery"));
    }
    if (place.has("failRequest")) {
        const JsonPlace failure = place.member("failRequest");
        failure.object({"number", "kind"});
        translation.failRequest = {static_cast<int>(failure.member("number").integer(1, 10'000)),
                                   errorKind(failure.member("kind"))};
    }
    return translation;
}

Scenario::Tool ScenarioReader::tool(const JsonPlace& place, const std::string& home) {
    place.object({"name", "path", "answer", "errorText", "exitStatus", "delayMs",
                  "neverClosesOutput", "neverExits", "ignoresTerminate", "whileRunning"});
    const std::string name = place.member("name").string();
    if (name != "claude" && name != "codex") {
        place.member("name").fail(R"("claude" or "codex")");
    }
    Scenario::Tool tool{home + "/.local/bin/" + name, {}, {}};
    if (place.has("path")) {
        std::string path = place.member("path").string();
        tool.path = path.starts_with("~/") ? home + path.substr(1) : path;
    }
    sim::SimTool& script = tool.script;
    if (place.has("answer")) {
        script.answer = place.member("answer").string();
    }
    if (place.has("errorText")) {
        script.errorText = place.member("errorText").string();
    }
    if (place.has("exitStatus")) {
        script.exitStatus = static_cast<int>(place.member("exitStatus").integer(0, 255));
    }
    if (place.has("delayMs")) {
        script.delay = milliseconds(place.member("delayMs"));
    }
    const std::array<std::pair<std::string_view, bool*>, 3> flags = {{
        {"neverClosesOutput", &script.neverClosesOutput},
        {"neverExits", &script.neverExits},
        {"ignoresTerminate", &script.ignoresTerminate},
    }};
    for (const auto& [key, flag] : flags) {
        if (place.has(key)) {
            *flag = place.member(key).boolean();
        }
    }
    if (place.has("whileRunning")) {
        tool.whileRunning = steps(place.member("whileRunning"), true);
    }
    return tool;
}

sim::SimScreens ScenarioReader::screens(const JsonPlace& top) const {
    sim::SimScreens screens;
    if (top.has("screens")) {
        const JsonPlace list = top.member("screens");
        screens.list.clear();
        for (std::size_t i = 0; i < list.arraySize(); ++i) {
            const JsonPlace screen = list.element(i);
            screen.object({"frame", "visibleFrame"});
            const Rect frame = rect(screen.member("frame"));
            screens.list.push_back(
                {frame, screen.has("visibleFrame") ? rect(screen.member("visibleFrame")) : frame});
        }
    }
    if (top.has("mainScreen")) {
        const JsonPlace main = top.member("mainScreen");
        screens.mainIndex =
            main.value().is_null() ? std::nullopt : std::optional<std::size_t>(main.integer(0, 16));
    }
    if (top.has("mouse")) {
        screens.mouse = point(top.member("mouse"));
    }
    return screens;
}

std::vector<Scenario::Step> ScenarioReader::steps(const JsonPlace& place, bool desktopOnly) {
    std::vector<Scenario::Step> steps;
    for (std::size_t i = 0; i < place.arraySize(); ++i) {
        const JsonPlace element = place.element(i);
        steps.push_back(step(element, desktopOnly));
        budget_.count(element, steps.back());
    }
    return steps;
}

Scenario::Step ScenarioReader::step(const JsonPlace& place, bool desktopOnly) const {
    std::string_view action;
    for (const std::string_view candidate : actions) {
        if (place.value().is_object() && place.has(candidate)) {
            if (!action.empty()) {
                place.fail("one action per step, not both \"" + std::string(action) + "\" and \"" +
                           std::string(candidate) + "\"");
            }
            action = candidate;
        }
    }
    constexpr std::array<std::string_view, 6> desktopActions = {
        "type", "front", "permission", "secureInput", "clipboardManagerWrites", "snapshot"};
    const auto& allowed = desktopOnly ? std::span<const std::string_view>(desktopActions)
                                      : std::span<const std::string_view>(actions);
    if (std::find(allowed.begin(), allowed.end(), action) == allowed.end()) {
        std::string names;
        for (const std::string_view name : allowed) {
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        place.fail("a step object with one of the actions " + names);
    }
    const JsonPlace argument = place.member(action);
    if (action == "type") {
        place.object({"type", "composing", "comment"});
        return Scenario::Type{utf16(argument.string()),
                              place.has("composing") && place.member("composing").boolean()};
    }
    if (action == "press") {
        place.object({"press", "repeats", "holdMs", "comment"});
        return Scenario::Press{
            keyCombination(argument),
            place.has("repeats") ? static_cast<int>(place.member("repeats").integer(0, mostRepeats))
                                 : 0,
            place.has("holdMs") ? milliseconds(place.member("holdMs")) : Duration{0}};
    }
    if (action == "typeInSettings") {
        place.object({"typeInSettings", "editor", "comment"});
        return Scenario::TypeInSettings{
            utf16(argument.string()),
            place.has("editor") ? std::optional<std::size_t>(place.member("editor").integer(0, 100))
                                : std::nullopt};
    }
    place.object({action, "comment"});
    if (action == "post") {
        return Scenario::Post{argument.string()};
    }
    if (action == "wait") {
        return Scenario::Wait{milliseconds(argument)};
    }
    if (action == "front") {
        return Scenario::Front{pidOf(argument)};
    }
    if (action == "undo") {
        return Scenario::Undo{pidOf(argument)};
    }
    if (action == "permission") {
        return Scenario::SetPermission{argument.boolean()};
    }
    if (action == "secureInput") {
        return Scenario::SetSecureInput{argument.boolean()};
    }
    if (action == "clipboardManagerWrites") {
        return Scenario::ClipboardManagerWrites{pasteboardItems(argument)};
    }
    if (action == "snapshot") {
        return Scenario::Snapshot{argument.string()};
    }
    if (action == "chooseMenuItem") {
        return Scenario::ChooseMenuItem{argument.string()};
    }
    if (action == "click") {
        return Scenario::Click{argument.string()};
    }
    if (action == "toggle") {
        return Scenario::Toggle{argument.string()};
    }
    if (action == "choose") {
        argument.object({"picker", "item"});
        return Scenario::Choose{argument.member("picker").string(),
                                argument.member("item").string()};
    }
    if (action == "keyInSettings") {
        return Scenario::KeyInSettings{keyCombination(argument)};
    }
    requireTrue(argument);
    if (action == "openStatusMenu") {
        return Scenario::OpenStatusMenu{};
    }
    if (action == "reopen") {
        return Scenario::Reopen{};
    }
    return Scenario::CloseSettings{};
}

int ScenarioReader::pidOf(const JsonPlace& place) const {
    const std::string name = place.string();
    if (name == Scenario::programName) {
        return Scenario::programPid;
    }
    const auto found = pids_.find(name);
    if (found == pids_.end()) {
        std::string names;
        for (const auto& [known, unused] : pids_) {
            names += (names.empty() ? "" : ", ") + known;
        }
        place.fail("the name of an application of the scene (" +
                   (names.empty() ? std::string("there are none") : names) + ")");
    }
    return found->second;
}

}  // namespace tervala::tools
