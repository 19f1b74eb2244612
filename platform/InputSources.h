#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tervala {

// Keyboard input sources and their key layouts (the text input source services on macOS).
// Sources are named by their identifier, such as "com.apple.keylayout.US".
class InputSources {
public:
    // The type of a plain keyboard layout; input methods have other types.
    static constexpr const char* keyboardLayoutType = "TISTypeKeyboardLayout";

    virtual ~InputSources() = default;

    virtual std::optional<std::string> currentKeyboardInputSource() const = 0;
    virtual std::optional<std::string> inputSourceType(const std::string& source) const = 0;
    virtual std::optional<std::string> currentASCIICapableKeyboardLayout() const = 0;
    virtual void selectInputSource(const std::string& source) = 0;
    // Told after the current source or the layouts changed, on any thread (the kTIS selected
    // source notification on macOS); a later handler takes the place of the one before.
    virtual void setChangeHandler(std::function<void()> changed) = 0;

    // The characters a key types in a layout for a modifier state (Carbon mask shifted right by
    // 8, so Shift is 0x02), as the display action gives them. Absent when the layout has no key
    // layout data or the translation fails; empty when the key types nothing.
    virtual std::optional<std::u16string> translateKey(const std::string& layout,
                                                       std::uint16_t keyCode,
                                                       std::uint32_t modifierKeyState) const = 0;
};

}  // namespace tervala
