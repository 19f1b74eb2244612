#pragma once

#include <string>

#include "support/TextRange.h"

namespace tervala {

// Something in a window that can hold the keyboard focus (a window's first responder).
class Responder {
public:
    virtual ~Responder() = default;
};

// One of the program's own text views. Its edits are recorded by its undo manager, so the
// user's undo brings back what an insert replaced.
class TextView : public Responder {
public:
    virtual bool isEditable() const = 0;
    virtual std::u16string string() const = 0;
    virtual TextRange selectedRange() const = 0;
    // Ends the current undo step: the next edit starts a step of its own.
    virtual void breakUndoCoalescing() = 0;
    // Replaces the text in replacementRange (UTF-16 units) as if typed, leaving the caret after
    // it. A range outside the text changes nothing.
    virtual void insertText(const std::u16string& text, TextRange replacementRange) = 0;
};

}  // namespace tervala
