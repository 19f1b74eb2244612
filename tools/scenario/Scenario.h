#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Pasteboard.h"
#include "platform/TranslationError.h"
#include "platform/TranslationService.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimDesktopApp.h"
#include "platform/sim/SimElement.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimScreens.h"
#include "support/Defaults.h"
#include "tools/scenario/KeyCombination.h"

namespace tervala::tools {

// A scene on the simulated desktop and what the user does in it, read from a scenario file.
// Every name is resolved when the file is read, so a scenario that was read can be run.
struct Scenario {
    // The name that stands for the program itself, in front with its own windows.
    static constexpr const char* programName = "tervala";
    static constexpr int programPid = 100;

    struct Application {
        std::string name;
        sim::SimDesktopApp app;
        std::optional<sim::SimElement> focused;
    };

    struct Translation {
        LanguageStatus packStatus = LanguageStatus::installed;
        bool strategyOffered = true;
        Duration latency{0};
        Duration downloadTime{0};
        bool downloadRefused = false;
        std::map<std::string, std::string> phrases;
        std::optional<TranslationError::Kind> failEvery;
        std::optional<std::pair<int, TranslationError::Kind>> failRequest;
    };

    struct Type {
        std::u16string text;
        bool leaveComposing = false;
    };
    struct Press {
        KeyCombination keys;
        int repeats = 0;
        Duration hold{0};  // the modifiers stay down this long after the key is released
    };
    struct Post {
        std::string name;
    };
    struct Wait {
        Duration time;
    };
    struct Front {
        int pid;
    };
    struct SetPermission {
        bool trusted;
    };
    struct SetSecureInput {
        bool enabled;
    };
    struct ClipboardManagerWrites {
        std::vector<PasteboardItem> items;
    };
    struct OpenStatusMenu {};
    struct ChooseMenuItem {
        std::string title;
    };
    struct Reopen {};
    struct Click {
        std::string title;
    };
    struct Choose {
        std::string picker;
        std::string item;
    };
    struct Toggle {
        std::string title;
    };
    struct TypeInSettings {
        std::u16string text;
        std::optional<std::size_t> editor;  // focuses this editor first
    };
    struct KeyInSettings {
        KeyCombination keys;
    };
    struct CloseSettings {};
    struct Undo {
        int pid;
    };
    // Records the applications' texts and the pasteboard at this moment, under a label.
    struct Snapshot {
        std::string label;
    };
    using Step =
        std::variant<Type, Press, Post, Wait, Front, SetPermission, SetSecureInput,
                     ClipboardManagerWrites, OpenStatusMenu, ChooseMenuItem, Reopen, Click, Choose,
                     Toggle, TypeInSettings, KeyInSettings, CloseSettings, Undo, Snapshot>;

    struct Tool {
        std::string path;
        sim::SimTool script;
        // Done to the desktop while the tool runs; only steps that do not move the clock.
        std::vector<Step> whileRunning;
    };

    std::string name;  // the file's name, without its folder
    std::map<std::string, DefaultsValue> defaults;
    bool permission = true;
    bool secureInput = false;
    sim::SimScreens screens;
    Translation translation;
    std::vector<Tool> tools;
    std::vector<Application> applications;
    std::optional<int> frontPid;
    std::vector<PasteboardItem> pasteboard;
    std::set<std::pair<std::uint32_t, std::uint32_t>> hotKeysHeldByOthers;
    // The keyboard layout in front, and the plain one that backs it for commands.
    std::string keyboardLayout = sim::SimInputSources::us;
    std::string asciiCapableLayout = sim::SimInputSources::us;
    bool capsLock = false;
    bool eventTapFails = false;
    std::optional<std::string> loginItemError;  // every change of the login item fails so
    std::optional<std::string> displayName;
    // The system posts its notification when the permission changes, as macOS does.
    bool permissionNotifies = false;
    std::vector<Step> steps;
};

}  // namespace tervala::tools
