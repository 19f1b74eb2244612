#pragma once

#include <string_view>

namespace tervala {

// The accessibility attributes the system reads and writes, by the names every backend answers
// to (those of the macOS accessibility API).
namespace AXAttribute {
inline constexpr std::string_view focusedUIElement = "AXFocusedUIElement";
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view value = "AXValue";
inline constexpr std::string_view selectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view selectedText = "AXSelectedText";
inline constexpr std::string_view insertionPointLineNumber = "AXInsertionPointLineNumber";
inline constexpr std::string_view manualAccessibility = "AXManualAccessibility";
inline constexpr std::string_view boundsForRange = "AXBoundsForRange";
// True where the field's editor joins a line to the one above when a paste replaces the line
// from its start; no macOS field has it, and a backend that knows such an editor answers it.
inline constexpr std::string_view joinsLineOnPaste = "TervalaJoinsLineOnPaste";
}  // namespace AXAttribute

// The roles and subroles an element reports.
namespace AXRoleName {
inline constexpr std::string_view textField = "AXTextField";
inline constexpr std::string_view textArea = "AXTextArea";
inline constexpr std::string_view comboBox = "AXComboBox";
inline constexpr std::string_view searchField = "AXSearchField";
inline constexpr std::string_view secureTextField = "AXSecureTextField";
inline constexpr std::string_view webArea = "AXWebArea";
inline constexpr std::string_view button = "AXButton";
inline constexpr std::string_view group = "AXGroup";
// A terminal emulator's screen (AT-SPI's terminal role; macOS's terminals give a text area).
inline constexpr std::string_view terminal = "AXTerminal";
}  // namespace AXRoleName

}  // namespace tervala
