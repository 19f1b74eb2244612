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
// failed accessibility call reads as absent (or false); nothing is cached.
class FocusedText {
public:
    // Finds focused elements and switches accessibility trees on. It remembers which processes
    // already had their one attempt, for the life of the program.
    class Source {
    public:
        Source(Accessibility& accessibility, Screens& screens);

        std::optional<FocusedText> current(int pid) const;
        // True when this call switched the tree of pid on; each process gets one attempt.
        bool enableAccessibilityTree(int pid);
        const std::set<int>& enabledPids() const { return enabledPids_; }

    private:
        Accessibility& accessibility_;
        Screens& screens_;
        std::set<int> enabledPids_;
    };

    bool isSecure() const;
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
    bool isSettable(std::string_view name) const;

    Accessibility* accessibility_;
    Screens* screens_;
    AXElementRef element_;
    std::optional<std::string> role_;
    std::optional<std::string> subrole_;
};

}  // namespace tervala
