#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"

namespace tervala::sim {

// Input sources of a simulated Mac: the U.S., Dvorak and Russian layouts and the Korean 2-set
// input method, whose ASCII-capable layout is the chosen plain layout.
class SimInputSources final : public InputSources {
public:
    static constexpr const char* us = "com.apple.keylayout.US";
    static constexpr const char* dvorak = "com.apple.keylayout.Dvorak";
    // A layout without Latin letters: commands go through the ASCII-capable layout behind it.
    static constexpr const char* russian = "com.apple.keylayout.Russian";
    static constexpr const char* korean = "com.apple.inputmethod.Korean.2SetKorean";
    static constexpr const char* inputModeType = "TISTypeKeyboardInputMode";

    SimInputSources();

    std::optional<std::string> currentKeyboardInputSource() const override;
    std::optional<std::string> inputSourceType(const std::string& source) const override;
    std::optional<std::string> currentASCIICapableKeyboardLayout() const override;
    void selectInputSource(const std::string& source) override;
    void setChangeHandler(std::function<void()> changed) override { changed_ = std::move(changed); }
    // The user switches to another source, whose plain layout is asciiLayout.
    void userSelects(const std::string& source, const std::string& asciiLayout);
    bool isASCIICapable(const std::string& source) const;
    std::optional<std::u16string> translateKey(const std::string& layout, std::uint16_t keyCode,
                                               std::uint32_t modifierKeyState) const override;

    // The scene: which source is current, which plain layout backs it, whether layouts carry
    // their key data (a machine where it cannot be read has none).
    std::optional<std::string> current = us;
    std::optional<std::string> asciiCapableLayout = us;
    bool layoutDataAvailable = true;

    // Every selection, in order, and a hook the desktop uses to commit a composition.
    std::vector<std::string> selections;
    std::function<void(const std::string& from, const std::string& to)> onSelect;

private:
    void tellChange() const;

    std::map<std::string, std::map<std::uint16_t, char16_t>> layouts_;
    std::function<void()> changed_;
};

}  // namespace tervala::sim
