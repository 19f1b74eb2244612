#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/TextOffsets.h"
#include "support/Geometry.h"
#include "support/TextRange.h"

// libatspi's own name for an object.
// NOLINTNEXTLINE(bugprone-reserved-identifier,modernize-use-using)
typedef struct _AtspiAccessible AtspiAccessible;

// The calls to libatspi, made on its worker only. Each gives an absent value (or false) when
// the application refuses or does not answer; references it hands back are the caller's.
namespace tervala::atspi::calls {

using Deadline = std::chrono::steady_clock::time_point;

// The application on the desktop whose process is pid.
AtspiAccessible* application(int pid);
// The processes of the applications on the desktop.
std::vector<int> applicationProcesses();
std::string toolkitName(AtspiAccessible* application);
// The application with an active window, as the desktop marks it: its process and its name.
struct ActiveApplication {
    int pid = 0;
    std::string name;
};
std::optional<ActiveApplication> activeApplication();
// The focused object in the application's active window (any window when none is marked
// active), searched depth first through what is shown, and searched again while none is
// focused, until the deadline.
AtspiAccessible* focusedObject(AtspiAccessible* application, Deadline deadline);
// Asks the application and its windows for their attributes, which wakes a dormant tree.
void wakeTree(AtspiAccessible* application);

bool isPassword(AtspiAccessible* object);
// Still in the tree and shown (GTK4 marks what it shows VISIBLE only).
bool isShown(AtspiAccessible* object);
bool isMultiLine(AtspiAccessible* object);
bool isEditable(AtspiAccessible* object);
bool hasText(AtspiAccessible* object);
bool hasEditableText(AtspiAccessible* object);
std::string roleName(AtspiAccessible* object);

// The whole text, read with its explicit length.
std::optional<TextOffsets> text(AtspiAccessible* object, const std::string& toolkit);
// Whether the text has a selection; the caret alone is none.
bool hasSelection(AtspiAccessible* object);
// The caret's offset in UTF-16.
std::optional<std::int64_t> caret(AtspiAccessible* object, const TextOffsets& offsets);
// The first selection, or the caret as an empty one, in UTF-16.
std::optional<TextRange> selection(AtspiAccessible* object, const TextOffsets& offsets);
bool setSelection(AtspiAccessible* object, const TextOffsets& offsets, TextRange range);
// Adds the selection without waiting for an answer, for GTK 4's text view, which applies it
// but never answers (its reply has the wrong type).
bool addSelectionUnanswered(AtspiAccessible* object, const TextOffsets& offsets, TextRange range);
// Replaces the selection by deleting it and inserting text with a length in bytes.
bool replaceSelection(AtspiAccessible* object, const TextOffsets& offsets, const std::string& utf8);
// The rectangle of a range (of the character at its start when it is empty) on the screen, or
// in its window where the toolkit has no screen coordinates.
enum class Coordinates { screen, window };
std::optional<Rect> bounds(AtspiAccessible* object, const TextOffsets& offsets, TextRange range,
                           Coordinates coordinates);

}  // namespace tervala::atspi::calls
