#pragma once

#include <string>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/support/Task.h"
#include "platform/KeyEventPoster.h"

namespace tervala {

class TranslateAction;

// Reads and writes the focused field of another application through the accessibility
// interface, so that the application itself replaces the text and can undo it.
class AccessibilityRoute {
public:
    explicit AccessibilityRoute(TranslateAction& action) : action_(action) {}

    Task<RouteOutcome> runWithAccessibility(int pid);
    // Pastes text over the selection with a synthetic Command+V around a saved pasteboard.
    Task<void> pasteKeepingClipboard(std::string text);

    // Pastes text over the selection, then puts saved back unless someone else wrote to the
    // pasteboard within the settle time.
    static Task<void> paste(Pasteboard& pasteboard, Keyboard& keyboard, std::uint16_t pasteKey,
                            std::string text, ClipboardSnapshot saved);

    // Waits until Shift, Control, Option and Command are all up, 1.5 s at most, so that keys
    // sent afterwards are not read together with the user's shortcut.
    static Task<void> waitForModifierRelease(const KeyEventPoster& poster);

private:
    // The field read afresh after one switch of the application's tree, when that is possible.
    Task<std::optional<FocusedText>> readField(int pid);
    struct Reading {
        std::u16string text;
        TextRange selection;
    };
    // The field's text and selection, when the route can work on them.
    std::optional<Reading> read(const FocusedText& field) const;
    bool isSettable(const FocusedText& field, std::string_view attribute) const;
    // Sets the selection to range and tells whether the application took it.
    Task<bool> select(const FocusedText& field, TextRange range);
    // True when the direct write landed, so no paste is needed.
    bool writeDirectly(const FocusedText& field, const std::u16string& oldText, TextRange range,
                       const std::string& translation);

    TranslateAction& action_;
};

}  // namespace tervala
