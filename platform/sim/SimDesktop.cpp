#include "platform/sim/SimDesktop.h"

#include "support/Utf16.h"

namespace tervala::sim {

SimDesktop::SimDesktop(SimEventLoop& loop, SimInputSources& inputSources, SimPasteboard& pasteboard,
                       const DesktopConventions& conventions)
    : loop_(loop), inputSources_(inputSources), pasteboard_(pasteboard), conventions_(conventions) {
    // Leaving the input method makes it commit what it is composing into the focused field.
    inputSources_.onSelect = [this](const std::string& from, const std::string& to) {
        if (from == SimInputSources::korean && to != from) {
            if (SimElement* element = focusedElement()) {
                element->commitComposition();
            }
        }
    };
}

// The identifier is moved into the new entry; clang-tidy 14 counts try_emplace as a const use.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
SimDesktopApp& SimDesktop::launch(int pid, std::optional<std::string> bundleIdentifier) {
    auto [it, added] = applications.try_emplace(pid, pid, std::move(bundleIdentifier));
    if (!frontPid) {
        frontPid = pid;
    }
    return it->second;
}

SimDesktopApp& SimDesktop::launchWithTextField(int pid, std::optional<std::string> bundleIdentifier,
                                               std::u16string value) {
    SimDesktopApp& app = launch(pid, std::move(bundleIdentifier));
    auto field = std::make_shared<SimElement>();
    field->value = std::move(value);
    field->selection = {static_cast<std::int64_t>(field->value.size()), 0};
    app.focus(field);
    return app;
}

SimDesktopApp* SimDesktop::application(int pid) {
    auto found = applications.find(pid);
    return found == applications.end() ? nullptr : &found->second;
}

SimDesktopApp* SimDesktop::frontApplication() {
    return frontPid ? application(*frontPid) : nullptr;
}

SimElement* SimDesktop::focusedElement() {
    SimDesktopApp* app = frontApplication();
    return app ? app->focused.get() : nullptr;
}

void SimDesktop::typeAt(Duration when, std::u16string text, bool leaveComposing) {
    loop_.postAfter(when - loop_.now(),
                    [this, text = std::move(text), leaveComposing] { type(text, leaveComposing); });
}

void SimDesktop::type(const std::u16string& text, bool leaveComposing) {
    SimElement* element = focusedElement();
    if (!element || text.empty()) {
        return;
    }
    element->commitComposition();
    if (leaveComposing) {
        // Only an input method composes, so the user has switched to the Korean one.
        inputSources_.current = SimInputSources::korean;
        element->replaceSelection(text.substr(0, text.size() - 1));
        element->composition = text.substr(text.size() - 1);
    } else {
        element->replaceSelection(text);
    }
}

std::optional<char16_t> SimDesktop::commandCharacter(std::uint16_t keyCode) const {
    std::optional<std::string> source = inputSources_.currentKeyboardInputSource();
    if (!source || inputSources_.inputSourceType(*source) != InputSources::keyboardLayoutType ||
        !inputSources_.isASCIICapable(*source)) {
        source = inputSources_.currentASCIICapableKeyboardLayout();
    }
    if (!source) {
        return std::nullopt;
    }
    std::optional<std::u16string> typed = inputSources_.translateKey(*source, keyCode, 0);
    if (!typed || typed->size() != 1) {
        return std::nullopt;
    }
    return typed->front();
}

void SimDesktop::deliverKey(const KeyEvent& event) {
    SimDesktopApp* app = frontApplication();
    SimElement* element = focusedElement();
    if (event.type != KeyEvent::keyDown || !app || !element) {
        return;
    }
    const DesktopConventions::Chord chord{event.keyCode, event.flags & EventFlags::modifierMask};
    if (chord == conventions_.extendSelectionToLineStart) {
        element->extendSelectionToParagraphStart();
        return;
    }
    if (chord == conventions_.collapseSelection) {
        element->moveRight();
        return;
    }
    if (chord.flags != conventions_.commandFlag) {
        return;
    }
    switch (commandCharacter(event.keyCode).value_or(0)) {
        case u'c':
            // Copying nothing leaves the pasteboard alone, as editors do.
            if (app->answersCopy && element->selection.length > 0) {
                pasteboard_.setString(utf8(element->selectedText()));
            }
            break;
        case u'v':
            if (auto text = pasteboard_.string(Pasteboard::plainTextType)) {
                element->replaceSelection(utf16(*text));
            }
            break;
        case u'z':
            element->undo();
            break;
        default:
            break;
    }
}

}  // namespace tervala::sim
