#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace tervala::wayland {

// The keymap the program's keys are typed and named in: the compositor's own where it hands one
// to the program's keyboard (SeatKeymap), else made by xkbcommon from the layout the desktop's
// environment names (XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT), US where none is named. It may
// be replaced while in use, from another thread, when the compositor's keymap changes. Keys are
// evdev codes.
class XkbKeymap {
public:
    // Absent when xkbcommon cannot make the keymap.
    static std::unique_ptr<XkbKeymap> fromEnvironment();
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // Takes the compositor's keymap in its text form; tells whether it was taken. One that types
    // no letters (a tool's keyboard that types only what it was given) is not.
    bool replace(const std::string& text);
    // Counts the replacements that changed the keymap, so that a copy of it can be kept fresh.
    std::uint64_t revision() const;

    // The layout as X11 writes it ("us", "us(dvorak)"), or the compositor's name for it.
    std::string layoutName() const;
    // The keymap in the text form the compositor is handed.
    std::string text() const;
    // The modifier mask of a named modifier ("Control", "Shift", "Mod1", "Mod4").
    std::uint32_t modifierMask(const char* name) const;
    // The UTF-8 text a key types at a shift level (0 or 1), empty when it types none.
    std::string typed(std::uint32_t evdevCode, int level) const;
    // The name of the key's first keysym ("space", "a"), empty when it has none.
    std::string keysymName(std::uint32_t evdevCode) const;

private:
    XkbKeymap(xkb_context* context, xkb_keymap* keymap, std::string layoutName)
        : context_(context), keymap_(keymap), layoutName_(std::move(layoutName)) {}

    mutable std::mutex lock_;
    xkb_context* context_;
    xkb_keymap* keymap_;
    std::string layoutName_;
    std::uint64_t revision_ = 0;
};

}  // namespace tervala::wayland
