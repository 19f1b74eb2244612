#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace tervala::wayland {

// The keymap the program's own virtual keyboard types with, made by xkbcommon from the layout
// the desktop's environment names (XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT, which sway
// reads too), US where none is named. Keys are evdev codes.
class XkbKeymap {
public:
    // Absent when xkbcommon cannot make the keymap.
    static std::unique_ptr<XkbKeymap> fromEnvironment();
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // The layout and its variant as X11 writes them: "us", "us(dvorak)".
    const std::string& layoutName() const { return layoutName_; }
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

    xkb_context* context_;
    xkb_keymap* keymap_;
    std::string layoutName_;
};

}  // namespace tervala::wayland
