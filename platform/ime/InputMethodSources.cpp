#include "platform/ime/InputMethodSources.h"

namespace tervala::ime {

InputMethodSources::InputMethodSources(InputSources& layouts,
                                       std::vector<std::unique_ptr<BusInputMethod>> inputMethods)
    : layouts_(layouts), inputMethods_(std::move(inputMethods)) {}

std::vector<std::unique_ptr<BusInputMethod>> InputMethodSources::desktopInputMethods() {
    std::vector<std::unique_ptr<BusInputMethod>> inputMethods;
    inputMethods.push_back(std::make_unique<BusInputMethod>(InputMethodProtocol::ibus()));
    inputMethods.push_back(std::make_unique<BusInputMethod>(InputMethodProtocol::fcitx5()));
    return inputMethods;
}

std::optional<InputMethodSources::Engine> InputMethodSources::current() const {
    for (const std::unique_ptr<BusInputMethod>& inputMethod : inputMethods_) {
        if (std::optional<std::string> engine = inputMethod->currentEngine()) {
            return Engine{inputMethod.get(), std::move(*engine)};
        }
    }
    return std::nullopt;
}

std::optional<InputMethodSources::Engine> InputMethodSources::engineOf(
    const std::string& source) const {
    for (const std::unique_ptr<BusInputMethod>& inputMethod : inputMethods_) {
        const std::string prefix = inputMethod->protocol().name + ":";
        if (source.starts_with(prefix)) {
            return Engine{inputMethod.get(), source.substr(prefix.size())};
        }
    }
    return std::nullopt;
}

std::string InputMethodSources::sourceOf(const Engine& engine) {
    return engine.inputMethod->protocol().name + ":" + engine.name;
}

std::optional<std::string> InputMethodSources::currentKeyboardInputSource() const {
    if (std::optional<Engine> engine = current()) {
        return sourceOf(*engine);
    }
    return layouts_.currentKeyboardInputSource();
}

std::optional<std::string> InputMethodSources::inputSourceType(const std::string& source) const {
    if (std::optional<Engine> engine = engineOf(source)) {
        // An engine that has already committed at the press's grab has nothing to commit.
        const bool composes = !engine->inputMethod->isPlainLayout(engine->name) &&
                              !engine->inputMethod->protocol().commitsOnFocusLoss;
        return std::string(composes ? inputModeType : keyboardLayoutType);
    }
    return layouts_.inputSourceType(source);
}

// While an engine composes, the framework's own plain layout, so that switching to it commits;
// otherwise the keyboard's Latin layout.
std::optional<std::string> InputMethodSources::currentASCIICapableKeyboardLayout() const {
    if (std::optional<Engine> engine = current();
        engine && !engine->inputMethod->isPlainLayout(engine->name)) {
        return sourceOf({engine->inputMethod, engine->inputMethod->protocol().plainEngine});
    }
    return layouts_.currentASCIICapableKeyboardLayout();
}

void InputMethodSources::setChangeHandler(std::function<void()> changed) {
    layouts_.setChangeHandler(changed);
    for (const auto& inputMethod : inputMethods_) {
        inputMethod->setChangeHandler(changed);
    }
}

void InputMethodSources::selectInputSource(const std::string& source) {
    if (std::optional<Engine> engine = engineOf(source)) {
        engine->inputMethod->selectEngine(engine->name);
    } else {
        layouts_.selectInputSource(source);
    }
}

std::optional<std::u16string> InputMethodSources::translateKey(
    const std::string& layout, std::uint16_t keyCode, std::uint32_t modifierKeyState) const {
    if (engineOf(layout)) {
        const std::optional<std::string> keyboardLayout =
            layouts_.currentASCIICapableKeyboardLayout();
        if (!keyboardLayout) {
            return std::nullopt;
        }
        return layouts_.translateKey(*keyboardLayout, keyCode, modifierKeyState);
    }
    return layouts_.translateKey(layout, keyCode, modifierKeyState);
}

}  // namespace tervala::ime
