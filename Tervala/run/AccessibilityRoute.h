#pragma once

#include <string>

#include "Tervala/desktop/FocusedText.h"
#include "Tervala/run/Press.h"
#include "Tervala/run/RouteOutcome.h"
#include "Tervala/run/RouteToolbox.h"
#include "support/Task.h"

namespace tervala {

// Reads and writes the focused field of another application through the accessibility
// interface, so that the application itself replaces the text and can undo it.
class AccessibilityRoute {
public:
    AccessibilityRoute(RouteToolbox& toolbox, FocusedText::Source& focusedText, Keyboard& keyboard)
        : toolbox_(toolbox), focusedText_(focusedText), keyboard_(keyboard) {}

    Task<RouteOutcome> runWithAccessibility(Press& press, int pid);

private:
    // The focused field with its text as read once.
    struct Field {
        FocusedText element;
        std::optional<std::u16string> value;
    };
    static std::optional<Field> fieldOf(std::optional<FocusedText> element);
    // The field read afresh after one switch of the application's tree, when that is possible.
    Task<std::optional<Field>> readField(int pid);
    struct Reading {
        std::u16string text;
        TextRange selection;
    };
    // The field's text and selection, when the route can work on them.
    std::optional<Reading> read(Field& field) const;
    // True while the press's application is in front with the field that was read still focused.
    bool isStillTheField(const Press& press, const FocusedText& field, int pid) const;
    // Whether the application took the selection, and whether the route had to wait for it.
    enum class Selection { atOnce, afterWaiting, never };
    // Sets the selection to range and tells whether the application took it.
    Task<Selection> select(const FocusedText& field, TextRange range);
    // True when the direct write landed, so no paste is needed.
    Task<bool> writeDirectly(Press& press, const FocusedText& field, const std::u16string& oldText,
                             TextRange range, const std::string& translation);

    RouteToolbox& toolbox_;
    FocusedText::Source& focusedText_;
    Keyboard& keyboard_;
};

}  // namespace tervala
