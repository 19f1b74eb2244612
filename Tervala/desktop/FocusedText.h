#pragma once

#include <optional>
#include <set>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Screens.h"
#include "support/Geometry.h"
#include "support/TextRange.h"

namespace tervala {

// The element with the keyboard focus in another application, seen as plain values. Every
// failed accessibility call reads as absent (or false); nothing is cached but whether the
// application has left a question unanswered, after which nothing is to be sent to it.
class FocusedText {
public:
    struct Lookup;

    // Finds focused elements and switches accessibility trees on. It remembers which processes
    // already had their one attempt, for the life of the program.
    class Source {
    public:
        Source(Accessibility& accessibility, Screens& screens);

        Lookup lookUp(int pid) const;
        std::optional<FocusedText> current(int pid) const;
        // True when this call switched the tree of pid on; each process gets one attempt.
        bool enableAccessibilityTree(int pid);
        const std::set<int>& enabledPids() const { return enabledPids_; }
        // A rectangle of the accessibility's top-left-origin space (a window's frame) in the
        // bottom-left-origin coordinates of screenRect.
        Rect onScreen(const Rect& topLeftOrigin) const;

    private:
        Accessibility& accessibility_;
        Screens& screens_;
        std::set<int> enabledPids_;
    };

    bool isSecure() const;
    // A terminal: its keys signal, suspend or quote what runs there instead of editing a text.
    bool isTerminal() const;
    // Whether its editor joins a line to the one above when a paste replaces it from its start.
    bool joinsLineOnPaste() const;
    // Whether a question to the application went unanswered within the messaging timeout.
    bool wentUnanswered() const { return unanswered_; }
    std::optional<std::u16string> value() const;
    std::optional<TextRange> selectedRange() const;
    bool looksEditable() const;
    // Whether the application lets the selection be set.
    bool canSelect() const;
    // Asks for range to be selected; whether it stuck is for selectedRange() to tell.
    void select(TextRange range) const;
    // Writes text over the selection; false when the application refuses the write.
    bool replaceSelection(const std::u16string& text) const;
    // The range's rectangle in bottom-left-origin screen coordinates.
    std::optional<Rect> screenRect(TextRange range) const;

    const AXElementRef& element() const { return element_; }
    bool isSameElement(const FocusedText& other) const;
    const std::optional<std::string>& role() const { return role_; }
    const std::optional<std::string>& subrole() const { return subrole_; }

private:
    FocusedText(Accessibility& accessibility, Screens& screens, AXElementRef element);

    template <class T>
    std::optional<T> attribute(std::string_view name) const;
    // The value of a result, noting whether it came at all.
    template <class T>
    std::optional<T> answer(AXResult<AXValue> result) const;
    bool isSettable(std::string_view name) const;

    Accessibility* accessibility_;
    Screens* screens_;
    AXElementRef element_;
    std::optional<std::string> role_;
    std::optional<std::string> subrole_;
    mutable bool unanswered_ = false;
};

// The focused element of an application, and whether the application failed to answer within
// the messaging timeout (a hung or stopped one) rather than having no element to name.
struct FocusedText::Lookup {
    std::optional<FocusedText> field;
    bool unanswered = false;
};

}  // namespace tervala
