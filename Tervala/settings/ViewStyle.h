#pragma once

namespace tervala {

// The semantic styles of the screen; their exact faces and colours are the backend's.
enum class Font { title2, headline, body, callout, caption };
enum class FontWeight { regular, semibold, bold };
enum class FontDesign { standard, rounded, monospaced };
enum class Color { primary, secondary, tertiary, accent, green, orange, white, textBackground };

// How a stack lines its children up across its axis (an overlay uses both edges).
enum class Alignment { leading, center, top, topLeading };

struct TextStyle {
    Font font = Font::body;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    Color color = Color::primary;
    bool operator==(const TextStyle&) const = default;
};

}  // namespace tervala
