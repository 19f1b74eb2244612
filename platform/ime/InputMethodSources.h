#pragma once

#include <memory>
#include <vector>

#include "platform/InputSources.h"
#include "platform/ime/BusInputMethod.h"

namespace tervala::ime {

// The input sources of a Linux desktop: the engine of a running input method (IBus, fcitx5),
// named after its framework ("ibus:hangul", "fcitx5:keyboard-us"), and the keyboard's layouts
// where none runs. An engine that is a plain layout counts as a keyboard layout; a composition
// is committed through the framework's plain layout engine. Keys are always translated through
// the layouts, since the keyboard mapping decides what a key types, whatever the engine.
class InputMethodSources final : public InputSources {
public:
    // The type of an input method's engine that composes text.
    static constexpr const char* inputModeType = "TISTypeKeyboardInputMode";

    InputMethodSources(InputSources& layouts,
                       std::vector<std::unique_ptr<BusInputMethod>> inputMethods);

    // IBus and fcitx5 as the desktop runs them.
    static std::vector<std::unique_ptr<BusInputMethod>> desktopInputMethods();

    std::optional<std::string> currentKeyboardInputSource() const override;
    std::optional<std::string> inputSourceType(const std::string& source) const override;
    std::optional<std::string> currentASCIICapableKeyboardLayout() const override;
    void selectInputSource(const std::string& source) override;
    // Told by each framework of its engine, and by the layouts of theirs.
    void setChangeHandler(std::function<void()> changed) override;
    std::optional<std::u16string> translateKey(const std::string& layout, std::uint16_t keyCode,
                                               std::uint32_t modifierKeyState) const override;

private:
    struct Engine {
        BusInputMethod* inputMethod;
        std::string name;
    };
    // The running input method with an engine, if any.
    std::optional<Engine> current() const;
    // The input method and engine a source names, if it names one.
    std::optional<Engine> engineOf(const std::string& source) const;
    static std::string sourceOf(const Engine& engine);

    InputSources& layouts_;
    std::vector<std::unique_ptr<BusInputMethod>> inputMethods_;
};

}  // namespace tervala::ime
