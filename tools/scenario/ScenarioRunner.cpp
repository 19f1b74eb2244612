#include "tools/scenario/ScenarioRunner.h"

#include <chrono>
#include <regex>

#include "Tervala/app/Permission.h"
#include "Tervala/app/Program.h"
#include "support/Base64.h"
#include "support/Logger.h"
#include "support/Utf16.h"

namespace tervala::tools {

namespace {

using nlohmann::ordered_json;

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// clang 14 does not deduce aggregate template arguments by itself.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::int64_t millisecondsOf(Duration time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
}

bool isText(const Data& data) {
    const std::string text = textOf(data);
    return utf8(utf16(text)) == text && text.find('\0') == std::string::npos;
}

// Bytes the way a scenario writes them: as text when they are text.
ordered_json bytes(const Data& data) {
    return isText(data) ? ordered_json{{"text", textOf(data)}}
                        : ordered_json{{"base64", base64Encode(data)}};
}

ordered_json rect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

ordered_json range(const TextRange& range) {
    return {range.location, range.length};
}

ordered_json pasteboardItems(const std::vector<PasteboardItem>& items) {
    ordered_json list = ordered_json::array();
    for (const PasteboardItem& item : items) {
        ordered_json entries = ordered_json::array();
        for (const PasteboardEntry& entry : item) {
            ordered_json described = {{"type", entry.type}};
            described.update(bytes(entry.data));
            entries.push_back(described);
        }
        list.push_back(entries);
    }
    return list;
}

ordered_json clipboardHistory(const sim::SimPasteboard& pasteboard) {
    ordered_json history = ordered_json::array();
    for (const std::vector<PasteboardItem>& kept : pasteboard.clipboardHistory) {
        history.push_back(pasteboardItems(kept));
    }
    return history;
}

ordered_json element(const sim::SimElement& element) {
    ordered_json history = ordered_json::array();
    for (const sim::SimElement::State& state : element.undoHistory) {
        history.push_back({{"text", utf8(state.value)}, {"selection", range(state.selection)}});
    }
    return {{"role", element.role ? ordered_json(*element.role) : ordered_json()},
            {"subrole", element.subrole ? ordered_json(*element.subrole) : ordered_json()},
            {"text", utf8(element.value)},
            {"selection", range(element.selection)},
            {"composing", utf8(element.composition)},
            {"undoHistory", history}};
}

ordered_json applications(const Scenario& scenario, const sim::SimDesktop& desktop) {
    ordered_json list = ordered_json::array();
    for (const Scenario::Application& application : scenario.applications) {
        const sim::SimDesktopApp& app = desktop.applications.at(application.app.pid);
        list.push_back({{"name", application.name},
                        {"pid", app.pid},
                        {"front", desktop.frontPid == app.pid},
                        {"focused", app.focused ? element(*app.focused) : ordered_json()}});
    }
    return list;
}

// What the user sees at one moment: each application's focused text and selection, and the
// pasteboard.
ordered_json snapshot(const std::string& label, Duration now, const Scenario& scenario,
                      const sim::SimDesktop& desktop, const sim::SimPasteboard& pasteboard) {
    ordered_json fields = ordered_json::array();
    for (const Scenario::Application& application : scenario.applications) {
        const auto& focused = desktop.applications.at(application.app.pid).focused;
        fields.push_back({{"name", application.name},
                          {"text", focused ? ordered_json(utf8(focused->value)) : ordered_json()},
                          {"selection", focused ? range(focused->selection) : ordered_json()}});
    }
    return {{"label", label},
            {"ms", millisecondsOf(now)},
            {"applications", fields},
            {"pasteboard", pasteboardItems(pasteboard.contents)}};
}

const char* changeName(sim::SimToastPanel::Change change) {
    using Change = sim::SimToastPanel::Change;
    switch (change) {
        case Change::made:
            return "made";
        case Change::text:
            return "text";
        case Change::frame:
            return "frame";
        case Change::alpha:
            return "alpha";
        case Change::fade:
            return "fade";
        case Change::orderFront:
            return "shown";
        case Change::orderOut:
            return "hidden";
    }
    return "?";
}

ordered_json toasts(const sim::SimToastPanel& panel) {
    ordered_json list = ordered_json::array();
    for (const sim::SimToastPanel::Event& event : panel.events) {
        list.push_back({{"ms", millisecondsOf(event.time)},
                        {"change", changeName(event.change)},
                        {"text", event.text},
                        {"frame", rect(event.frame)},
                        {"alpha", event.alpha}});
    }
    return list;
}

ordered_json logLines(const CapturingLogSink& sink) {
    ordered_json list = ordered_json::array();
    for (const CapturingLogSink::Line& line : sink.lines()) {
        list.push_back({{"ms", millisecondsOf(line.time)},
                        {"level", line.level == LogLevel::error ? "error" : "default"},
                        {"message", line.message}});
    }
    return list;
}

ordered_json keysSent(const sim::SimKeyboard& keyboard) {
    ordered_json list = ordered_json::array();
    for (const sim::SimKeyboard::Posted& posted : keyboard.posted) {
        const KeyCombination keys{posted.event.keyCode,
                                  posted.event.flags & EventFlags::modifierMask};
        list.push_back({{"ms", millisecondsOf(posted.time)},
                        {"event", posted.event.type == KeyEvent::keyDown ? "down" : "up"},
                        {"key", keys.name()}});
    }
    return list;
}

ordered_json menu(const Menu& menu) {
    ordered_json items = ordered_json::array();
    for (const MenuItem& item : menu.items) {
        if (item.isSeparator) {
            items.push_back("---");
            continue;
        }
        ordered_json described = {{"title", item.title},
                                  {"enabled", item.isEnabled},
                                  {"checked", item.state == MenuItem::State::on}};
        if (item.submenu) {
            described["submenu"] = ::tervala::tools::menu(*item.submenu);
        }
        items.push_back(described);
    }
    return items;
}

ordered_json defaultsValue(const DefaultsValue& value) {
    return std::visit(Overloaded{[](const Data& data) { return bytes(data); },
                                 [](const auto& plain) { return ordered_json(plain); }},
                      value);
}

ordered_json defaults(const Defaults& store) {
    ordered_json described = ordered_json::object();
    for (const auto& [key, value] : store.dictionary()) {
        described[key] = defaultsValue(value);
    }
    return described;
}

// The codex answer file is named after a fresh UUID; the report names it the same every run.
std::string withoutUuid(const std::string& text) {
    static const std::regex uuid(
        "out-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_replace(text, uuid, "out-UUID");
}

// What each tool was given: its arguments, the names of its environment variables, its standard
// input, and the file that codex is told to write its answer to.
ordered_json toolsStarted(const sim::SimChildProcesses& processes) {
    ordered_json list = ordered_json::array();
    for (const ChildProcessCommand& command : processes.started) {
        ordered_json arguments = ordered_json::array();
        ordered_json answerFile;
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            arguments.push_back(withoutUuid(command.arguments[i]));
            if (command.arguments[i] == "-o" && i + 1 < command.arguments.size()) {
                answerFile = withoutUuid(command.arguments[i + 1]);
            }
        }
        ordered_json environment = ordered_json::array();
        for (const auto& variable : command.environment) {
            environment.push_back(variable.first);
        }
        list.push_back(
            {{"executable", command.executable},
             {"arguments", arguments},
             {"environment", environment},
             {"standardInput",
              command.standardInput ? ordered_json(*command.standardInput) : ordered_json()},
             {"answerFile", answerFile}});
    }
    return list;
}

std::string imageName(const std::shared_ptr<const Image>& image) {
    const VectorImage* drawing = sim::SimImageFactory::drawingOf(image);
    if (!drawing) {
        return image ? "(not drawn)" : "(none)";
    }
    bool orange = false;
    for (const VectorImage::Step& step : drawing->steps) {
        orange = orange || step.color.named == Color::Named::systemOrange;
    }
    // The ink's alpha is what tells the busy mark from the normal one.
    const std::string alpha = drawing->steps.empty()
                                  ? ""
                                  : ", alpha " + ordered_json(drawing->steps[0].color.alpha).dump();
    return drawing->accessibilityDescription + (drawing->isTemplate ? ", template" : "") + alpha +
           (orange ? ", orange" : "");
}

}  // namespace

ScenarioRunner::ScenarioRunner(const Scenario& scenario)
    : scenario_(scenario),
      log_(std::make_shared<CapturingLogSink>([this] { return platform_.simLoop.now(); })) {
    appLog().addSink(log_);
}

ScenarioRunner::~ScenarioRunner() {
    appLog().removeSink(log_);
}

ordered_json ScenarioRunner::run() {
    setScene();
    platform_.simStatusBar.buttonChanged = [this] { recordStatusItem(); };
    Program program(platform_);
    program.launch();
    settle();
    for (const Scenario::Step& step : scenario_.steps) {
        ++stepNumber_;
        perform(step);
        settle();
    }
    return report();
}

void ScenarioRunner::setScene() {
    for (const auto& [key, value] : scenario_.defaults) {
        platform_.memoryDefaults.set(key, value);
    }
    platform_.simPermission.trusted = scenario_.permission;
    platform_.simSecureEventInput.enabled = scenario_.secureInput;
    platform_.simScreens = scenario_.screens;
    const Scenario::Translation& translation = scenario_.translation;
    sim::SimTranslationService& service = platform_.simTranslation;
    service.packStatus = translation.packStatus;
    service.strategyOffered = translation.strategyOffered;
    service.latency = translation.latency;
    service.downloadTime = translation.downloadTime;
    service.downloadRefused = translation.downloadRefused;
    // A scenario's phrase wins over the service's own for the same line.
    for (const auto& [korean, english] : translation.phrases) {
        service.phrases.insert_or_assign(korean, english);
    }
    service.failEvery = translation.failEvery;
    service.failRequest = translation.failRequest;
    for (const Scenario::Tool& tool : scenario_.tools) {
        sim::SimTool script = tool.script;
        if (!tool.whileRunning.empty()) {
            script.whileRunning = [this, &tool](const ChildProcessCommand&) {
                for (const Scenario::Step& step : tool.whileRunning) {
                    perform(step);
                }
            };
        }
        platform_.simProcesses.install(tool.path, std::move(script));
    }
    for (const Scenario::Application& application : scenario_.applications) {
        sim::SimDesktopApp& app =
            platform_.desktop.applications.emplace(application.app.pid, application.app)
                .first->second;
        if (application.focused) {
            app.focus(std::make_shared<sim::SimElement>(*application.focused));
        }
    }
    platform_.desktop.frontPid = scenario_.frontPid;
    if (!scenario_.frontPid && !scenario_.applications.empty()) {
        platform_.desktop.frontPid = scenario_.applications.front().app.pid;
    }
    if (!scenario_.pasteboard.empty()) {
        platform_.simPasteboard.setContents(scenario_.pasteboard);
    }
    platform_.simHotKeys.heldByOtherPrograms = scenario_.hotKeysHeldByOthers;
    // After the applications: one of them may stand at the program's own pid.
    setSystem();
}

void ScenarioRunner::setSystem() {
    sim::SimPlatform& p = platform_;
    p.simInputSources.current = scenario_.keyboardLayout;
    p.simInputSources.asciiCapableLayout = scenario_.asciiCapableLayout;
    user_.capsLock = scenario_.capsLock;
    p.simEventTaps.creationFails = scenario_.eventTapFails;
    p.simLoginItems.registerError = scenario_.loginItemError;
    p.simLoginItems.unregisterError = scenario_.loginItemError;
    if (scenario_.displayName) {
        p.simBundleInfo.values["CFBundleDisplayName"] = *scenario_.displayName;
    }
    // The program is a running application too, which a step may bring to the front.
    p.simWorkspace.ownPid = Scenario::programPid;
    p.desktop.applications.try_emplace(Scenario::programPid, Scenario::programPid,
                                       "com.tolka.tervala");
}

void ScenarioRunner::perform(const Scenario::Step& step) {
    sim::SimPlatform& p = platform_;
    std::visit(
        Overloaded{
            [&](const Scenario::Type& type) {
                p.desktop.typeAt(p.simLoop.now(), type.text, type.leaveComposing);
            },
            [&](const Scenario::Press& press) {
                p.simKeyboard.heldModifiers = press.keys.flags;
                user_.press(press.keys.keyCode, press.keys.flags, press.repeats);
                settle();
                p.simLoop.advance(press.hold);
                p.simKeyboard.heldModifiers = 0;
            },
            [&](const Scenario::Post& post) { p.simDarwinNotifications.post(post.name); },
            [&](const Scenario::Wait& wait) { p.simLoop.advance(wait.time); },
            [&](const Scenario::Front& front) { p.desktop.bringToFront(front.pid); },
            [&](const Scenario::SetPermission& permission) {
                p.simPermission.trusted = permission.trusted;
                if (scenario_.permissionNotifies) {
                    p.simDistributedNotifications.post(Permission::notificationName);
                }
            },
            [&](const Scenario::SetSecureInput& secure) {
                p.simSecureEventInput.enabled = secure.enabled;
            },
            [&](const Scenario::ClipboardManagerWrites& write) {
                p.simPasteboard.clipboardManagerWritesAt(p.simLoop.now(), write.items);
            },
            [&](const Scenario::OpenStatusMenu&) {
                if (sim::SimStatusItem* item = statusItem()) {
                    item->open();
                }
            },
            [&](const Scenario::ChooseMenuItem& choice) {
                sim::SimStatusItem* item = statusItem();
                if (item && (item->open(), !item->choose(choice.title))) {
                    problem("the status menu has no enabled item \"" + choice.title + "\"");
                }
            },
            [&](const Scenario::Reopen&) {
                p.simApplication.reopen(!p.simWindows.visibleWindows().empty());
            },
            [&](const Scenario::Snapshot& moment) {
                snapshots_.push_back(
                    snapshot(moment.label, p.simLoop.now(), scenario_, p.desktop, p.simPasteboard));
            },
            [&](const Scenario::Undo& undo) {
                p.desktop.bringToFront(undo.pid);
                user_.press(KeyCombination::parse("z")->keyCode, p.desktopConventions.commandFlag);
            },
            [&](const auto&) { performInSettings(step); },
        },
        step);
}

void ScenarioRunner::performInSettings(const Scenario::Step& step) {
    const auto& visible = platform_.simWindows.visibleWindows();
    sim::SimWindow* window = platform_.simWindows.simKeyWindow();
    if (!window && !visible.empty()) {
        window = visible.front();
    }
    if (!window) {
        problem("no settings window is open");
        return;
    }
    std::visit(Overloaded{
                   [&](const Scenario::Click& click) {
                       if (!window->click(click.title)) {
                           problem("the window has no button \"" + click.title + "\"");
                       }
                   },
                   [&](const Scenario::Choose& choice) {
                       if (!window->choose(choice.picker, choice.item)) {
                           problem("the window has no picker \"" + choice.picker +
                                   "\" with an item \"" + choice.item + "\"");
                       }
                   },
                   [&](const Scenario::Toggle& toggle) {
                       if (!window->switchToggle(toggle.title)) {
                           problem("the window has no toggle \"" + toggle.title + "\"");
                       }
                   },
                   [&](const Scenario::TypeInSettings& typing) {
                       if (typing.editor && !window->focusEditor(*typing.editor)) {
                           problem("the window has no editor " + std::to_string(*typing.editor));
                           return;
                       }
                       platform_.simWindows.type(typing.text);
                   },
                   [&](const Scenario::KeyInSettings& key) {
                       platform_.simWindows.keyDown({.type = KeyEvent::keyDown,
                                                     .keyCode = key.keys.keyCode,
                                                     .flags = key.keys.flags});
                   },
                   [&](const Scenario::CloseSettings&) { window->close(); },
                   [](const auto&) {},
               },
               step);
}

void ScenarioRunner::settle() {
    platform_.simLoop.runUntilIdle();
    recordSettings();
}

void ScenarioRunner::recordSettings() {
    std::optional<std::string> outline;
    if (!platform_.simWindows.visibleWindows().empty()) {
        outline = platform_.simWindows.outline();
    }
    const bool unchanged =
        settingsHistory_.empty() ? !outline : settingsHistory_.back().outline == outline;
    if (!unchanged) {
        settingsHistory_.push_back({millisecondsOf(platform_.simLoop.now()), std::move(outline)});
    }
}

void ScenarioRunner::recordStatusItem() {
    const sim::SimStatusItem* item = statusItem();
    if (!item || !item->simButton) {
        return;
    }
    const sim::SimStatusBarButton& button = *item->simButton;
    const StatusItemState state{
        millisecondsOf(platform_.simLoop.now()),
        stepNumber_,
        {imageName(button.image), button.attributedTitle.text, button.toolTip}};
    // Changes made by one step at one moment show together, as the screen draws them once.
    if (!statusHistory_.empty() && statusHistory_.back().timeMs == state.timeMs &&
        statusHistory_.back().step == state.step) {
        statusHistory_.pop_back();
    }
    if (statusHistory_.empty() || !(statusHistory_.back().look == state.look)) {
        statusHistory_.push_back(state);
    }
}

void ScenarioRunner::problem(const std::string& what) {
    problems_.push_back("step " + std::to_string(stepNumber_) + ": " + what);
}

sim::SimStatusItem* ScenarioRunner::statusItem() {
    if (platform_.simStatusBar.items.empty()) {
        problem("the program has no status item");
        return nullptr;
    }
    return platform_.simStatusBar.items.back().get();
}

ordered_json ScenarioRunner::report() const {
    ordered_json statusItem = ordered_json::array();
    for (const StatusItemState& state : statusHistory_) {
        statusItem.push_back({{"ms", state.timeMs},
                              {"image", state.look.image},
                              {"title", state.look.title},
                              {"toolTip", state.look.toolTip}});
    }
    ordered_json settings = ordered_json::array();
    for (const SettingsState& state : settingsHistory_) {
        settings.push_back(
            {{"ms", state.timeMs},
             {"outline", state.outline ? ordered_json(*state.outline) : ordered_json()}});
    }
    const auto& items = platform_.simStatusBar.items;
    const std::optional<Menu>& mainMenu = platform_.simApplication.mainMenu;
    return {
        {"scenario", scenario_.name},
        {"endMs", millisecondsOf(platform_.simLoop.now())},
        {"problems", problems_},
        {"snapshots", snapshots_},
        {"applications", applications(scenario_, platform_.desktop)},
        {"pasteboard", pasteboardItems(platform_.simPasteboard.contents)},
        {"clipboardManager", clipboardHistory(platform_.simPasteboard)},
        {"toasts", toasts(platform_.simToastPanel)},
        {"log", logLines(*log_)},
        {"keysSent", keysSent(platform_.simKeyboard)},
        {"toolsStarted", toolsStarted(platform_.simProcesses)},
        {"statusItem", statusItem},
        {"statusMenu", items.empty() ? ordered_json() : menu(items.back()->menu)},
        {"mainMenu", mainMenu ? menu(*mainMenu) : ordered_json()},
        {"settings", settings},
        {"urlsOpened", platform_.simWorkspace.openedURLs},
        {"defaults", defaults(platform_.memoryDefaults)},
    };
}

}  // namespace tervala::tools
