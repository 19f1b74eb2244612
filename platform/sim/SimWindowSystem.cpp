#include "platform/sim/SimWindowSystem.h"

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
    for (std::size_t index = 0; index < text.size();) {
        bool pair = index + 1 < text.size() && text[index] >= 0xD800 && text[index] <= 0xDBFF &&
                    text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF;
        std::size_t units = pair ? 2 : 1;
        keyDown(KeyEvent{}, text.substr(index, units));
        index += units;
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
