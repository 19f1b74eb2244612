#pragma once

namespace tervala {

// A colour by its role, since system colours follow the desktop's appearance.
struct Color {
    enum class Named { black, systemOrange };

    Named named = Named::black;
    double alpha = 1.0;

    bool operator==(const Color&) const = default;
};

}  // namespace tervala
