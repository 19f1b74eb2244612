#include "platform/sim/SimWindowSystem.h"

#include <unicode/utf16.h>

#include <algorithm>

namespace tervala::sim {

Window& SimWindowSystem::makeWindow() {
    windows_.push_back(std::make_unique<SimWindow>(*this));
    return *windows_.back();
}

void SimWindowSystem::keyDown(const KeyEvent& event, std::u16string_view characters) {
    auto passed = monitors_.filter(event);
    if (passed && key_) {
        key_->keyDown(*passed, characters);
    }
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
