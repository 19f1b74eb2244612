#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervala {

// What differs between desktops by convention rather than by interface, given by the platform
// as values. The core speaks macOS virtual key codes, event flags and Carbon masks throughout
// (stored shortcuts rely on them); a backend translates them to its own keys, Command standing
// for Super, Option for Alt and Control for Ctrl.
struct DesktopConventions {
    // A key press with its modifiers as key events carry them.
    struct Chord {
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0;
        bool operator==(const Chord&) const = default;
    };
    // A shortcut in its stored form: a virtual key code and a Carbon modifier mask.
    struct Combination {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
    };
    // How one modifier is written: short in menus and fields, long in sentences.
    struct ModifierName {
        std::uint32_t mask = 0;
        std::string shortName;
        std::string longName;
    };
    // How a shortcut is written for people.
    struct Notation {
        // In the order the texts name them.
        std::vector<ModifierName> modifiers;
        // After each modifier of the short form.
        std::string shortSeparator;
        // Between the parts of the long form.
        std::string longSeparator;
        // The keys named alike on every layout; any other key is named by what it types.
        std::vector<std::pair<std::uint32_t, std::string>> keyNames;

        // The modifier's names; empty names for a mask not in the list.
        ModifierName name(std::uint32_t mask) const;
    };

    // What the settings window says that only holds on one desktop: where translation runs,
    // what the language pack is, and how accessibility is switched on.
    struct Texts {
        // The language pack still to be downloaded.
        std::string packOffer;
        // No pack can serve this machine.
        std::string packUnsupported;
        // What the permission step's button leads to; "{app}" stands for the program's name.
        std::string permissionHowTo;
        // A failed download, and where else the pack may be had.
        std::string downloadFailed;
        // The quick shortcut's line: where it translates and how fast.
        std::string quickDetail;
    };

    // The modifier of the synthetic copy, paste and undo, and of the commands that a shortcut
    // may not take.
    std::uint64_t commandFlag = 0;
    // Extends the selection from the caret to the start of its line, and collapses it to its end.
    Chord extendSelectionToLineStart;
    Chord collapseSelection;
    Notation notation;
    Combination quickShortcut;
    Combination qualityShortcut;
    // The addresses that "open the accessibility settings" and "open the language settings"
    // open; empty where the desktop has no such place, and nothing is opened.
    std::string accessibilitySettings;
    std::string languageSettings;
    // The terminal emulators, by the application's identifier (the window's class on X11), for
    // programs that do not tell it themselves: keys sent there signal, suspend or quote what runs.
    std::vector<std::string> terminalApplications;
    Texts texts;

    // Whether the application is one of terminalApplications, whatever the letters' case.
    bool isTerminal(const std::optional<std::string>& application) const;

    // The values of macOS, which the simulated desktop keeps.
    static DesktopConventions macOS();
    // The values of the common Linux desktops (docs/ports.md says how they were chosen).
    static DesktopConventions linuxDesktop();
};

}  // namespace tervala
