#pragma once

namespace tervala {

// The desktop's system font at a size and weight.
struct Font {
    enum class Weight { regular, bold };

    double pointSize = 13;
    Weight weight = Weight::regular;

    bool operator==(const Font&) const = default;
};

}  // namespace tervala
