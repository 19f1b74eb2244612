/*
 * Wraps an xkbcommon keymap so that it can be swapped while other threads query it.
 * fromEnvironment() compiles the first one; replace() parses a text, checks it and puts it in the
 * old one's place, and the queries look keys up in whichever is current. One mutex covers keymap_,
 * layoutName_ and revision_, and the queries return copies, because a pointer into a keymap would
 * dangle after the next swap. Key lookups read only layout 0, the first one in the keymap.
 */
#include "platform/wayland/XkbKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/linux/KeyPlaces.h"

namespace tervala::wayland {

namespace {

// The program never changes its environment, and getenv races only with setenv.
std::string environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
    // An empty value counts as unset. "us,de" becomes "us" below, and without a comma find() gives
    // npos, which keeps the whole text.
    std::string text = value != nullptr && *value != '\0' ? value : fallback;
    // Only the first of several layouts: the keyboard types in one.
    return text.substr(0, text.find(','));
}

// Whether a keymap types the letters of copy, paste and undo on some key.
bool typesLetters(xkb_keymap* keymap) {
    for (const char letter : {'c', 'v', 'z'}) {
        const xkb_keysym_t wanted = xkb_utf32_to_keysym(static_cast<std::uint32_t>(letter));
        bool found = false;
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap);
             !found && key <= xkb_keymap_max_keycode(keymap); ++key) {
            const xkb_keysym_t* symbols = nullptr;
            // Layout 0 at level 0 asks for what the key types without Shift, so a keymap with a
            // letter only behind Shift does not pass. A key without symbols leaves a null pointer
            // and a count of 0, and the search runs over an empty range.
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols);
            found = std::find(symbols, symbols + std::max(count, 0), wanted) !=
                    symbols + std::max(count, 0);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

std::string serialized(xkb_keymap* keymap) {
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // A failed serialization becomes an empty string, which uploadKeymap() takes as a failure.
    std::string copy = text != nullptr ? text : "";
    std::free(text);  // NOLINT(cppcoreguidelines-no-malloc): xkbcommon's own allocation
    return copy;
}

}  // namespace

std::unique_ptr<XkbKeymap> XkbKeymap::fromEnvironment() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    const std::string layout = environment("XKB_DEFAULT_LAYOUT", "us");
    const std::string variant = environment("XKB_DEFAULT_VARIANT", "");
    const xkb_rule_names names{.rules = "evdev",
                               .model = "pc105",
                               .layout = layout.c_str(),
                               .variant = variant.c_str(),
                               .options = nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    // The object takes over the references to the context and the keymap, and its destructor gives
    // them back.
    return std::unique_ptr<XkbKeymap>(
        new XkbKeymap(context, keymap, variant.empty() ? layout : layout + "(" + variant + ")"));
}

XkbKeymap::~XkbKeymap() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

bool XkbKeymap::replace(const std::string& text) {
    // Parsing and the letter check come before the lock, so a refused text leaves the current
    // keymap in place and other threads wait only for the comparison and the swap.
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr || !typesLetters(keymap)) {
        // xkbcommon ignores a null keymap here, so one branch serves both a text that does not
        // parse and one without the letters.
        xkb_keymap_unref(keymap);
        return false;
    }
    const char* name = xkb_keymap_layout_get_name(keymap, 0);
    std::lock_guard hold(lock_);
    // The compositor hands the program's own uploaded keymap back; that changes nothing.
    if (serialized(keymap) != serialized(keymap_)) {
        // VirtualKeyboardPoster uploads again when this number differs from the one it sent.
        // Counting an identical keymap would let each upload, once handed back, cause another.
        ++revision_;
    }
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    layoutName_ = name != nullptr && *name != '\0' ? name : "compositor";
    return true;
}

std::string XkbKeymap::layoutName() const {
    std::lock_guard hold(lock_);
    return layoutName_;
}

std::uint64_t XkbKeymap::revision() const {
    std::lock_guard hold(lock_);
    return revision_;
}

std::string XkbKeymap::text() const {
    std::lock_guard hold(lock_);
    return serialized(keymap_);
}

std::uint32_t XkbKeymap::modifierMask(const char* name) const {
    std::lock_guard hold(lock_);
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
    // Index 2 gives 1U << 2 = 4. A name the keymap lacks gives 0, which changes nothing when
    // joined to a mask.
    return index == XKB_MOD_INVALID ? 0 : 1U << index;
}

std::string XkbKeymap::typed(std::uint32_t evdevCode, int level) const {
    std::lock_guard hold(lock_);
    const xkb_keysym_t* symbols = nullptr;
    // xkb key codes lie 8 above evdev's: evdev 30, the A key, is looked up as 38 and in a US
    // keymap types "a" at level 0 and "A" at level 1.
    const int count =
        xkb_keymap_key_get_syms_by_level(keymap_, evdevCode + linuxdesktop::x11KeyCodeOffset, 0,
                                         static_cast<xkb_level_index_t>(level), &symbols);
    std::array<char, 16> text{};
    // The conversion returns 0 for a keysym without a character, such as Shift, and a negative
    // number when the buffer is too small; both give an empty text. Where a level holds several
    // keysyms, only the first counts.
    if (count < 1 || xkb_keysym_to_utf8(symbols[0], text.data(), text.size()) <= 0) {
        return {};
    }
    return text.data();
}

// Names keys that type no text too: for the left arrow typed() is empty, while this gives "Left".
std::string XkbKeymap::keysymName(std::uint32_t evdevCode) const {
    std::lock_guard hold(lock_);
    const xkb_keysym_t* symbols = nullptr;
    std::array<char, 64> name{};
    if (xkb_keymap_key_get_syms_by_level(keymap_, evdevCode + linuxdesktop::x11KeyCodeOffset, 0, 0,
                                         &symbols) < 1 ||
        xkb_keysym_get_name(symbols[0], name.data(), name.size()) <= 0) {
        return {};
    }
    return name.data();
}

}  // namespace tervala::wayland
