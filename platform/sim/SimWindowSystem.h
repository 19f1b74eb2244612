#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InputSources.h"
#include "platform/Windows.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimLocalKeyMonitors.h"
#include "platform/sim/SimWindow.h"
#include "support/Geometry.h"

namespace tervala::sim {

// The program's windows on the simulated screen, front to back, and the keyboard's way into
// them: the local key monitors first, then the main menu's key equivalents, then the key window.
class SimWindowSystem final : public Windows {
public:
    SimWindowSystem(SimLocalKeyMonitors& monitors, const SimApplication& application,
                    const InputSources& inputSources)
        : monitors_(monitors), application_(application), inputSources_(inputSources) {}

    Window& makeWindow() override;
    Window* keyWindow() override { return key_; }

    // A key-down the user makes while the program is in front.
    void keyDown(const KeyEvent& event, std::u16string_view characters = {});
    // Types text key by key, one key-down per character.
    void type(std::u16string_view text);

    SimWindow* simKeyWindow() { return key_; }
    // The visible windows, frontmost first.
    const std::vector<SimWindow*>& visibleWindows() const { return order_; }
    // The screen as a person reads it: each visible window and its content, frontmost first.
    std::string outline() const;

    // The visible frame windows are centred in.
    Rect screen{0, 0, 1440, 875};

    // Called by the windows themselves.
    void orderFront(SimWindow& window);
    void makeKey(SimWindow& window);
    void closed(SimWindow& window);

private:
    // The action of the main menu item whose key equivalent the event is, if any.
    std::optional<std::string> keyEquivalentAction(const KeyEvent& event) const;

    SimLocalKeyMonitors& monitors_;
    const SimApplication& application_;
    const InputSources& inputSources_;
    std::vector<std::unique_ptr<SimWindow>> windows_;
    std::vector<SimWindow*> order_;
    SimWindow* key_ = nullptr;
};

}  // namespace tervala::sim
