#pragma once

namespace tervala {

// The semantic styles of the screen; their exact faces and colours are the backend's.
enum class TextFont { title2, headline, body, callout, caption };
enum class FontWeight { regular, semibold, bold };
enum class FontDesign { standard, rounded, monospaced };
enum class ViewColor { primary, secondary, tertiary, accent, green, orange, white, textBackground };

// How a stack lines its children up across its axis (an overlay uses both edges).
enum class Alignment { leading, center, top, topLeading };

struct TextStyle {
    TextFont font = TextFont::body;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    ViewColor color = ViewColor::primary;
    bool operator==(const TextStyle&) const = default;
};

}  // namespace tervala
