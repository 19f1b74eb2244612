#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/AccessibilityPermission.h"
#include "platform/EventTaps.h"

namespace tervala::sim {

// Event taps at the session: each live tap that is enabled and whose source is on the main run
// loop sees the user's key-downs, newest first, before the application in front; any of them
// may swallow one. The system can switch a tap off, and tells it so through its callback.
class SimEventTaps final : public EventTaps {
public:
    explicit SimEventTaps(const AccessibilityPermission& permission) : permission_(permission) {}

    std::optional<TapRef> eventTapCreate(Callback callback) override;
    RunLoopSourceRef createRunLoopSource(TapRef tap) override;
    void addSource(RunLoopSourceRef source) override;
    void removeSource(RunLoopSourceRef source) override;
    void eventTapEnable(TapRef tap, bool enable) override;
    void invalidate(TapRef tap) override;

    // The user's key event: the event to pass on, or nothing when a tap swallowed it. Taps listen
    // for key-downs only.
    std::optional<KeyEvent> userKeyEvent(const KeyEvent& event);
    // The system switches every enabled tap off, as for a slow callback (timeout) or for secure
    // input (user input), and calls each with the disabled type.
    void disableBySystem(std::uint32_t disabledType);

    // The scene: creation fails even with the permission.
    bool creationFails = false;

    // Taps that are live (not invalidated), and how many of them would see a key-down now.
    std::size_t liveTaps() const;
    std::size_t listeningTaps() const;

private:
    struct Tap {
        TapRef ref{};
        Callback callback{};
        bool enabled = false;
        bool valid = true;
        std::optional<RunLoopSourceRef> source{};
        bool sourceOnMainLoop = false;
    };
    Tap* tap(TapRef ref);
    Tap* tapWithSource(RunLoopSourceRef source);
    // A tap is gone once it is invalid and its source is off the main loop.
    void forgetGoneTaps();
    static bool listens(const Tap& tap) { return tap.valid && tap.enabled && tap.sourceOnMainLoop; }

    const AccessibilityPermission& permission_;
    // Newest first: taps are inserted at the head.
    std::vector<Tap> taps_;
    std::uint64_t nextRef_ = 1;
};

}  // namespace tervala::sim
