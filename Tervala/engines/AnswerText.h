#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervala {

// Text rules for what the AI tools and the login shell give back.
struct AnswerText {
    // Bytes as UTF-8, with every invalid sequence made U+FFFD.
    static std::string decoded(std::string_view bytes);
    static bool isValidUtf8(std::string_view bytes);
    // Without Unicode whitespace and line breaks at both ends.
    static std::string trimmed(std::string_view text);
    // Without spaces and tabs (only) at both ends.
    static std::string trimmedSpacesAndTabs(std::string_view text);
    static std::string lowercased(std::string_view text);
    // The pieces between line feeds, empty ones dropped.
    static std::vector<std::string> nonEmptyLines(std::string_view text);
};

}  // namespace tervala
