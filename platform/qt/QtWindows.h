#pragma once

#include <memory>
#include <vector>

#include "platform/Windows.h"
#include "platform/qt/QtWindow.h"

namespace tervala::qt {

class QtWindows final : public Windows {
public:
    Window& makeWindow() override {
        windows_.push_back(std::make_unique<QtWindow>());
        return *windows_.back();
    }
    // The window that has the keyboard, if it is one of ours.
    Window* keyWindow() override {
        for (const auto& window : windows_) {
            if (window->isActiveWindow()) {
                return window.get();
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<QtWindow>>& windows() const { return windows_; }

private:
    std::vector<std::unique_ptr<QtWindow>> windows_;
};

}  // namespace tervala::qt
