#include "platform/sim/SimWindowSystem.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "support/Utf16.h"

namespace tervala::sim {

namespace {

std::optional<std::string> actionFor(const Menu& menu, std::string_view key,
                                     std::uint64_t modifiers) {
    for (const MenuItem& item : menu.items) {
        if (item.submenu) {
            if (auto action = actionFor(*item.submenu, key, modifiers)) {
                return action;
            }
        } else if (item.isEnabled && !item.keyEquivalent.empty() && item.keyEquivalent == key &&
                   item.keyEquivalentModifierMask == modifiers) {
            return item.action;
        }
    }
    return std::nullopt;
}

}  // namespace

Window& SimWindowSystem::makeWindow() {
    windows_.push_back(std::make_unique<SimWindow>(*this));
    return *windows_.back();
}

void SimWindowSystem::keyDown(const KeyEvent& event, std::u16string_view characters) {
    auto passed = monitors_.filter(event);
    if (!passed || !key_) {
        return;
    }
    if (auto action = keyEquivalentAction(*passed)) {
        key_->perform(*action);
        return;
    }
    key_->keyDown(*passed, characters);
}

// Key equivalents are matched by the letter the key types, as the menu bar matches them.
std::optional<std::string> SimWindowSystem::keyEquivalentAction(const KeyEvent& event) const {
    const auto layout = inputSources_.currentASCIICapableKeyboardLayout();
    if (!application_.mainMenu || !layout) {
        return std::nullopt;
    }
    const auto typed = inputSources_.translateKey(*layout, event.keyCode, 0);
    if (!typed || typed->empty()) {
        return std::nullopt;
    }
    return actionFor(*application_.mainMenu, utf8(*typed), event.flags & EventFlags::modifierMask);
}

void SimWindowSystem::type(std::u16string_view text) {
    // One character at a time; a surrogate pair is one character, a lone half is one too.
    for (std::size_t index = 0; index < text.size();) {
        std::size_t next = index;
        U16_FWD_1(text.data(), next, text.size());
        keyDown(KeyEvent{}, text.substr(index, next - index));
        index = next;
    }
}

std::string SimWindowSystem::outline() const {
    std::string out;
    for (const SimWindow* window : order_) {
        out += window->outline();
    }
    return out;
}

void SimWindowSystem::orderFront(SimWindow& window) {
    std::erase(order_, &window);
    order_.insert(order_.begin(), &window);
}

void SimWindowSystem::makeKey(SimWindow& window) {
    key_ = &window;
}

// The next window in front takes the keyboard, as on a real desktop.
void SimWindowSystem::closed(SimWindow& window) {
    std::erase(order_, &window);
    if (key_ == &window) {
        key_ = order_.empty() ? nullptr : order_.front();
    }
}

}  // namespace tervala::sim
