#pragma once

#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Font.h"

namespace tervala {

// A text with the attributes that apply to all of it; absent attributes take the defaults.
struct AttributedString {
    std::string text;
    std::optional<Color> foregroundColor;
    std::optional<Font> font;
    // Points by which the text is raised above its baseline.
    std::optional<double> baselineOffset;

    bool operator==(const AttributedString&) const = default;
};

}  // namespace tervala
