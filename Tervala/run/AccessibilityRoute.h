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
    // The focused field, or whether the application did not answer.
    struct Found {
        std::optional<Field> field;
        bool unanswered = false;
    };
    static Found fieldOf(FocusedText::Lookup lookup);
    // The field read afresh after one switch of the application's tree, when that is possible.
    Task<Found> readField(int pid);
    struct Reading {
        std::u16string text;
        TextRange selection;
    };
    // The range a paste replaces and the text it pastes there.
    struct Replacement {
        TextRange range;
        std::string text;
    };
    // The segment at range and its translation, except where the field's editor joins a line to
    // the one above when a paste replaces it from its start (Firefox): there the line break
    // before it is replaced too and pasted back.
    static Replacement replacementOf(const FocusedText& field, std::u16string_view text,
                                     TextRange range, std::string translation);
    // Where the route cannot work on the field: the keyboard route's turn, unless the
    // application stopped answering.
    RouteOutcome unusable(Press& press, const FocusedText& field) const;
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
