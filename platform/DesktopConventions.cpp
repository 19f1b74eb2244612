/*
 * Builds the tables of desktop-specific values, one for macOS and one for Linux, and answers two
 * lookups over whichever table they are called on: how a modifier is written, and whether an
 * application is a terminal. Each factory returns a fresh value and nothing is shared between
 * calls, so changing one table leaves the next untouched. Both tables use the same virtual key
 * codes and pass their own key names through one helper that puts the common names first. Chords
 * carry EventFlags and shortcuts carry ModifierMask values; the two sets belong to different
 * fields and must not be mixed.
 */
#include "platform/DesktopConventions.h"

#include <algorithm>
#include <cctype>

#include "platform/KeyEvent.h"

namespace tervala {

namespace {

// Virtual key codes of the keys the conventions name.
constexpr std::uint16_t tab = 48;
// Sixteen bits match Chord::keyCode, and the value widens without narrowing where a Combination
// takes it as 32 bits.
constexpr std::uint16_t space = 49;
// Only the Linux table uses this key, both in a chord and, as 115, in its key names.
constexpr std::uint16_t home = 115;
constexpr std::uint16_t rightArrow = 124;
constexpr std::uint16_t upArrow = 126;

using KeyNames = std::vector<std::pair<std::uint32_t, std::string>>;

// The keys both desktops name alike.
KeyNames withCommonKeyNames(KeyNames names) {
    // The codes follow no order a name could be computed from (F5 is 96, F1 is 122), so each is
    // listed. None of these codes appears in either desktop's own list, which keeps one name per
    // key; a repeated code would leave two entries, the common one first.
    KeyNames all = {{36, "Return"}, {48, "Tab"}, {49, "Space"}, {53, "Esc"},
                    {96, "F5"},     {97, "F6"},  {98, "F7"},    {99, "F3"},
                    {100, "F8"},    {101, "F9"}, {103, "F11"},  {109, "F10"},
                    {111, "F12"},   {118, "F4"}, {120, "F2"},   {122, "F1"}};
    // The strings are moved out of the by-value parameter, which dies on return. macOS ends up
    // with 16 + 6 entries and Linux with 16 + 10.
    all.insert(all.end(), std::make_move_iterator(names.begin()),
               std::make_move_iterator(names.end()));
    return all;
}

}  // namespace

// Matches the whole mask, not its bits: control and option combined equal no entry and give empty
// names, so ask for one modifier at a time. The result is a copy and keeps the mask asked for even
// when it is unknown.
DesktopConventions::ModifierName DesktopConventions::Notation::name(std::uint32_t mask) const {
    const auto found = std::ranges::find(modifiers, mask, &ModifierName::mask);
    return found == modifiers.end() ? ModifierName{mask, "", ""} : *found;
}

// Compares whole identifiers with case folded on both sides: "xterm" matches "XTerm", but
// "xterm-2" does not. An absent application, or a table with no terminals, gives false.
bool DesktopConventions::isTerminal(const std::optional<std::string>& application) const {
    const auto lower = [](std::string_view text) {
        std::string lowered(text);
        // std::tolower is undefined for negative values other than EOF, which a plain char holding
        // a UTF-8 byte can be; taking the byte as unsigned char avoids that.
        std::ranges::transform(lowered, lowered.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lowered;
    };
    // The test for presence must come first, since the lambda dereferences the optional for each
    // entry.
    return application && std::ranges::any_of(terminalApplications, [&](const std::string& each) {
               return lower(each) == lower(*application);
           });
}

// By the notation's order and separators, the quick shortcut reads "⌥Tab" in short form and
// "Option(⌥) + Tab" in long form; the quality one adds Shift and reads "⌥⇧Tab".
DesktopConventions DesktopConventions::macOS() {
    // Designated initialisers must keep the order in which the struct declares its fields, so a
    // new field goes at the matching place in both factories.
    return {
        .commandFlag = EventFlags::command,
        // The start of the paragraph, which is the line in a text field.
        .extendSelectionToLineStart = {upArrow, EventFlags::shift | EventFlags::option},
        .collapseSelection = {rightArrow, 0},
        .notation = {.modifiers = {{ModifierMask::control, "⌃", "Control(⌃)"},
                                   {ModifierMask::option, "⌥", "Option(⌥)"},
                                   {ModifierMask::shift, "⇧", "Shift(⇧)"},
                                   {ModifierMask::command, "⌘", "Command(⌘)"}},
                     .shortSeparator = "",
                     .longSeparator = " + ",
                     .keyNames = withCommonKeyNames(
                         {{51, "⌫"}, {117, "⌦"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"}})},
        .quickShortcut = {tab, ModifierMask::option},
        .qualityShortcut = {tab, ModifierMask::option | ModifierMask::shift},
        .accessibilitySettings =
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
        .languageSettings = "x-apple.systempreferences:com.apple.Localization-Settings.extension",
        .terminalApplications = {"com.apple.Terminal", "com.googlecode.iterm2",
                                 "net.kovidgoyal.kitty", "org.alacritty", "com.github.wez.wezterm",
                                 "dev.warp.Warp-Stable"},
        .texts = {.packOffer = "처음 한 번만 받으면 됩니다(애플 번역, 무료).\n받은 뒤에는 인터넷 "
                               "없이 맥 안에서 번역합니다.",
                  .packUnsupported = "이 맥에서는 한국어→영어 번역을 쓸 수 없습니다.\nmacOS를 최신 "
                                     "버전으로 올리십시오.",
                  .permissionHowTo = "'설정 열기'를 누르고 {app} 스위치를 켜십시오.",
                  .downloadFailed =
                      "받지 못했습니다. 아래 '시스템 설정에서 받기'로도 받을 수 있습니다.",
                  .quickDetail = "맥 안에서 바로 번역합니다(0.1초). 글이 밖으로 나가지 않습니다."},
    };
}

// Control plays two parts here: commandFlag makes the synthetic copy and paste use Ctrl, while
// ModifierMask::command in the shortcuts means Super. The quick shortcut therefore reads
// "Super+Alt+Space" and the quality one "Super+Alt+Shift+Space", in the order of the modifiers
// list. The window classes mix upper and lower case freely because isTerminal ignores it.
DesktopConventions DesktopConventions::linuxDesktop() {
    return {
        .commandFlag = EventFlags::control,
        .extendSelectionToLineStart = {home, EventFlags::shift},
        .collapseSelection = {rightArrow, 0},
        // Qt's names and order, which KDE shows too; GNOME's Settings say Super as well.
        .notation = {.modifiers = {{ModifierMask::command, "Super", "Super"},
                                   {ModifierMask::control, "Ctrl", "Ctrl"},
                                   {ModifierMask::option, "Alt", "Alt"},
                                   {ModifierMask::shift, "Shift", "Shift"}},
                     .shortSeparator = "+",
                     .longSeparator = " + ",
                     .keyNames = withCommonKeyNames({{51, "Backspace"},
                                                     {115, "Home"},
                                                     {116, "PgUp"},
                                                     {117, "Del"},
                                                     {119, "End"},
                                                     {121, "PgDown"},
                                                     {123, "Left"},
                                                     {124, "Right"},
                                                     {125, "Down"},
                                                     {126, "Up"}})},
        // Alt+Tab switches windows on every common desktop; no desktop, input method or major
        // application binds Super+Alt+Space (docs/ports.md lists what was checked).
        .quickShortcut = {space, ModifierMask::command | ModifierMask::option},
        .qualityShortcut = {space,
                            ModifierMask::command | ModifierMask::option | ModifierMask::shift},
        // Accessibility is switched on by the program itself (no permission list to join), and
        // the language pack is the program's own download.
        .accessibilitySettings = "",
        .languageSettings = "",
        // The window classes of the terminal emulators Debian and the common desktops ship.
        .terminalApplications = {"XTerm",
                                 "UXTerm",
                                 "URxvt",
                                 "Rxvt",
                                 "Aterm",
                                 "Eterm",
                                 "st-256color",
                                 "konsole",
                                 "yakuake",
                                 "Xfce4-terminal",
                                 "Gnome-terminal",
                                 "org.gnome.Console",
                                 "kgx",
                                 "org.gnome.Ptyxis",
                                 "Mate-terminal",
                                 "Lxterminal",
                                 "qterminal",
                                 "Tilix",
                                 "Terminator",
                                 "Guake",
                                 "Tilda",
                                 "Sakura",
                                 "terminology",
                                 "kitty",
                                 "Alacritty",
                                 "foot",
                                 "org.wezfurlong.wezterm",
                                 "cool-retro-term",
                                 "Deepin-terminal",
                                 "com.raggesilver.BlackBox"},
        // The pack is the catalogue's (docs/packs.md); a line takes 0.3 to 0.7 s on the
        // full-size model (docs/performance.md).
        .texts = {.packOffer = "처음 한 번만 받으면 됩니다(Helsinki-NLP opus-mt-ko-en, 약 300 MB, "
                               "Apache-2.0).\n받은 뒤에는 인터넷 없이 이 컴퓨터 안에서 번역합니다.",
                  .packUnsupported = "이 컴퓨터에는 한국어→영어 번역 언어팩이 없습니다.\n"
                                     "프로그램을 새 버전으로 올리십시오.",
                  .permissionHowTo = "'설정 열기'를 누르면 이 컴퓨터의 손쉬운 사용이 켜집니다.\n"
                                     "그 전에 연 Qt·Chromium 프로그램은 다시 여십시오.",
                  .downloadFailed = "받지 못했습니다. 인터넷 연결을 확인하고 다시 받으십시오.",
                  .quickDetail = "이 컴퓨터 안에서 번역합니다(한 줄에 1초 안팎). 글이 밖으로 "
                                 "나가지 않습니다."},
    };
}

}  // namespace tervala
