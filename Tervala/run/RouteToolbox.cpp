/*
 * Holds the steps that the routes share: translating with progress toasts, pasting around a saved
 * clipboard, checking the front application and placing toasts. A route calls translate, which
 * picks the engine by the press's slot, then checks that the application is still in front before
 * it writes. The paste functions take over the clipboard snapshot and give it back once the
 * application has had time to read the translation.
 */
#include "Tervala/run/RouteToolbox.h"

#include <chrono>

#include "Tervala/engines/AIProvider.h"
#include "Tervala/run/CommandKeys.h"
#include "platform/KeyEvent.h"
#include "support/Sleep.h"
#include "support/Spawn.h"

namespace tervala {

namespace {

using namespace std::chrono_literals;

constexpr auto quickProgressDelay = 350ms;
constexpr auto modifierWaitLimit = 1500ms;
constexpr auto modifierPollInterval = 15ms;
constexpr auto pasteSettleTime = 400ms;

constexpr const char* quickProgress = "번역 중…";

// A window's first line of text, measured from its top-left corner (top-left origin).
constexpr Rect firstLineInWindow{24, 24, 0, 24};

// Cancels a side task however the scope it belongs to ends.
struct CancelOnExit {
    // The destructor also runs when an exception leaves the scope, so a failed translation cannot
    // leave a progress toast to appear later.
    TaskHandle task;
    ~CancelOnExit() { task.cancel(); }
};

}  // namespace

Task<std::string> RouteToolbox::translate(const Press& press, std::string text) {
    if (press.slot == Shortcut::Slot::quality) {
        co_return co_await translateWithAI(press, std::move(text));
    }
    co_return co_await translateQuickly(press, std::move(text));
}

Task<std::string> RouteToolbox::translateWithAI(const Press& press, std::string text) {
    // Without a selected provider the toast just says "AI", and the translator is still called
    // with the empty choice.
    const std::optional<AIProvider> provider = AIProvider::selected(c_.defaults);
    c_.toast.present("AI 번역 중… (" + (provider ? provider->displayName() : "AI") + ")",
                     press.hint);
    co_return co_await c_.aiTranslator.translate(std::move(text), provider);
}

Task<std::string> RouteToolbox::translateQuickly(const Press& press, std::string text) {
    // A translation quicker than the delay shows no progress at all.
    CancelOnExit progress{spawn(c_.loop, showQuickProgress(press))};
    co_return co_await c_.translator.translate(std::move(text));
}

Task<void> RouteToolbox::showQuickProgress(const Press& press) {
    co_await sleepFor(quickProgressDelay);
    // Checked after the sleep: a translation that ends within 350 ms has cancelled this task by
    // now, so it returns without showing a toast or touching press.
    const bool cancelled = co_await isCancelled();
    if (!cancelled) {
        c_.toast.present(quickProgress, press.hint);
    }
}

// False means the clipboard could not be saved, and then nothing was written or pressed.
Task<bool> RouteToolbox::pasteKeepingClipboard(std::string text) {
    std::optional<ClipboardSnapshot> saved = ClipboardSnapshot::take(c_.pasteboard);
    if (!saved) {
        co_return false;
    }
    co_await paste(CommandKeys::current(c_.inputSources).paste, std::move(text), std::move(*saved));
    co_return true;
}

Task<void> RouteToolbox::paste(std::uint16_t pasteKey, std::string text, ClipboardSnapshot saved) {
    // The count identifies the route's own write. If it is 12 here and still 12 after the wait,
    // the saved contents go back; at 13 they are dropped.
    const std::int64_t count = ClipboardSnapshot::putTransient(c_.pasteboard, text);
    c_.keyboard.press(pasteKey, c_.conventions.commandFlag);
    // The application handles the key in its own time. Restoring at once could make it paste the
    // old clipboard instead of the translation.
    co_await sleepFor(pasteSettleTime);
    // Someone else wrote meanwhile: their contents win over the saved ones.
    if (c_.pasteboard.changeCount() == count) {
        std::move(saved).restore();
    }
}

Task<void> RouteToolbox::waitForModifierRelease() {
    // Keys the user still holds from the shortcut could mix with the synthetic ones. The wait ends
    // at the deadline even if they are still down, and the caller is not told.
    const WallTime deadline = c_.loop.wallNow() + modifierWaitLimit;
    while (c_.loop.wallNow() < deadline &&
           (c_.keyEventPoster.hardwareModifierFlags() & EventFlags::modifierMask) != 0) {
        co_await sleepFor(modifierPollInterval);
    }
}

bool RouteToolbox::isStillInFront(const Press& press) const {
    const std::optional<RunningApplication> front = c_.workspace.frontmostApplication();
    // Compares processes, not windows, so another window of the same application still counts as
    // in front.
    return front && front->processIdentifier == press.application.processIdentifier;
}

bool RouteToolbox::isStopped(const Press& press) const {
    return c_.workspace.isStopped(press.application.processIdentifier);
}

std::optional<Rect> RouteToolbox::windowHint(const Press& press) const {
    const std::optional<Rect>& window = press.application.windowFrame;
    if (!window) {
        return std::nullopt;
    }
    // A window at (100, 50) gives a hint at (124, 74), 0 wide and 24 high, before onScreen
    // converts it.
    return c_.focusedText.onScreen({window->x + firstLineInWindow.x,
                                    window->y + firstLineInWindow.y, firstLineInWindow.width,
                                    firstLineInWindow.height});
}

std::optional<Rect> RouteToolbox::withinWindow(const Press& press, std::optional<Rect> rect) const {
    const std::optional<Rect>& window = press.application.windowFrame;
    if (!rect || !window) {
        return rect;
    }
    // The centre decides, so a rectangle partly outside the window is kept. Without a window frame
    // there is nothing to check against, and rect is returned unchanged.
    return c_.focusedText.onScreen(*window).contains(rect->centre()) ? rect : windowHint(press);
}

RouteOutcome RouteToolbox::unanswered(Press& press) const {
    // The hint moves to the window's first line, a place known without asking the silent
    // application.
    press.hint = windowHint(press);
    return RouteOutcome::message(RouteOutcome::notAnswering);
}

bool RouteToolbox::writesDirectly() const {
    return c_.defaults.string("writeMethod") == "ax";
}

}  // namespace tervala
