#include "platform/x11/X11KeyLayouts.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

#include "platform/x11/KeyPlaces.h"

namespace tervala::x11 {

namespace {

constexpr const char* sourcePrefix = "xkb:";
// The Shift bit of the modifier state the core passes (Carbon's mask shifted right by 8).
constexpr std::uint32_t shiftState = 0x02;

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The five strings of the root window's _XKB_RULES_NAMES: rules, model, layouts, variants,
// options.
std::vector<std::string> rulesNames(X11Connection& connection) {
    const std::string text =
        connection.byteItems(connection.root(), "_XKB_RULES_NAMES", XA_STRING, 1024);
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        names.emplace_back(text.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

}  // namespace

std::vector<std::string> X11KeyLayouts::layouts() const {
    std::vector<std::string> names;
    {
        std::lock_guard lock(connection_->lock());
        names = rulesNames(*connection_);
    }
    if (names.size() < 3) {
        return {};
    }
    const std::vector<std::string> layouts = splitAtCommas(names[2]);
    const std::vector<std::string> variants =
        names.size() > 3 ? splitAtCommas(names[3]) : std::vector<std::string>{};
    std::vector<std::string> sources;
    for (std::size_t group = 0; group < layouts.size(); ++group) {
        std::string source = sourcePrefix + layouts[group];
        if (group < variants.size() && !variants[group].empty()) {
            source += "(" + variants[group] + ")";
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

void X11KeyLayouts::setChangeHandler(std::function<void()> changed) {
    {
        const std::lock_guard lock(changedLock_);
        changed_ = std::move(changed);
    }
    if (!reader_) {
        watchChanges();
    }
}

// On a connection of its own, which only its reader uses, so that no request of another thread
// can take an event off the wire before the reader sees it.
void X11KeyLayouts::watchChanges() {
    watched_ = X11Connection::open(std::string(DisplayString(connection_->display())));
    if (!watched_) {
        return;
    }
    Display* display = watched_->display();
    int opcode = 0;
    int xkbEvent = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &xkbEvent, &error, &major, &minor)) {
        return;
    }
    // A group locked (another layout chosen) and a new keymap (setxkbmap) change the names.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupLockMask,
                          XkbGroupLockMask);
    XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask, XkbNewKeyboardNotifyMask);
    XFlush(display);
    reader_ = std::make_unique<X11EventReader>(*watched_, [this, xkbEvent](XEvent& event) {
        if (event.type != xkbEvent) {
            return;
        }
        const std::lock_guard lock(changedLock_);
        if (changed_) {
            changed_();
        }
    });
}

std::optional<int> X11KeyLayouts::currentGroup() const {
    XkbStateRec state{};
    std::lock_guard lock(connection_->lock());
    if (XkbGetState(connection_->display(), XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return static_cast<int>(state.group);
}

std::optional<int> X11KeyLayouts::groupOf(const std::string& layout) const {
    const std::vector<std::string> all = layouts();
    const auto found = std::find(all.begin(), all.end(), layout);
    if (found == all.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - all.begin());
}

std::optional<std::string> X11KeyLayouts::currentKeyboardInputSource() const {
    const std::vector<std::string> all = layouts();
    const std::optional<int> group = currentGroup();
    if (!group || *group >= static_cast<int>(all.size())) {
        return std::nullopt;
    }
    return all[static_cast<std::size_t>(*group)];
}

std::optional<std::string> X11KeyLayouts::inputSourceType(const std::string& source) const {
    if (!groupOf(source)) {
        return std::nullopt;
    }
    return std::string(keyboardLayoutType);
}

// The current layout when it types Latin letters, else the first that does.
std::optional<std::string> X11KeyLayouts::currentASCIICapableKeyboardLayout() const {
    const std::vector<std::string> all = layouts();
    const std::optional<int> current = currentGroup();
    const unsigned int aKey = keyPlace(0)->x11KeyCode;
    auto typesLatin = [&](int group) { return typed(group, aKey, 0) == u"a"; };
    if (current && *current < static_cast<int>(all.size()) && typesLatin(*current)) {
        return all[static_cast<std::size_t>(*current)];
    }
    for (int group = 0; group < static_cast<int>(all.size()); ++group) {
        if (typesLatin(group)) {
            return all[static_cast<std::size_t>(group)];
        }
    }
    return std::nullopt;
}

void X11KeyLayouts::selectInputSource(const std::string& source) {
    if (const std::optional<int> group = groupOf(source)) {
        std::lock_guard lock(connection_->lock());
        XkbLockGroup(connection_->display(), XkbUseCoreKbd, static_cast<unsigned int>(*group));
        XFlush(connection_->display());
    }
}

std::optional<std::u16string> X11KeyLayouts::translateKey(const std::string& layout,
                                                          std::uint16_t keyCode,
                                                          std::uint32_t modifierKeyState) const {
    const std::optional<int> group = groupOf(layout);
    const std::optional<KeyPlace> place = keyPlace(keyCode);
    if (!group || !place) {
        return std::nullopt;
    }
    return typed(*group, place->x11KeyCode, (modifierKeyState & shiftState) != 0 ? 1 : 0);
}

std::u16string X11KeyLayouts::typed(int group, unsigned int x11KeyCode, int level) const {
    KeySym keysym = NoSymbol;
    {
        std::lock_guard lock(connection_->lock());
        keysym = XkbKeycodeToKeysym(connection_->display(), static_cast<KeyCode>(x11KeyCode), group,
                                    level);
    }
    const std::uint32_t character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    if (character == 0) {
        return {};
    }
    if (character < 0x10000) {
        return std::u16string(1, static_cast<char16_t>(character));
    }
    const std::uint32_t offset = character - 0x10000;
    return {static_cast<char16_t>(0xD800 + (offset >> 10)),
            static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

}  // namespace tervala::x11
