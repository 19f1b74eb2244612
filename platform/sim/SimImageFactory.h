#pragma once

#include <memory>

#include "platform/ImageFactory.h"

namespace tervala::sim {

// A simulated image keeps what it was drawn from.
class SimImage final : public Image {
public:
    explicit SimImage(VectorImage drawing) : drawing(std::move(drawing)) {}

    const VectorImage drawing;
};

class SimImageFactory final : public ImageFactory {
public:
    std::shared_ptr<const Image> makeImage(const VectorImage& drawing) override {
        ++imagesMade;
        return std::make_shared<SimImage>(drawing);
    }

    // What an image shown by the program was drawn from, or null when it is not a sim image.
    static const VectorImage* drawingOf(const std::shared_ptr<const Image>& image) {
        auto simImage = std::dynamic_pointer_cast<const SimImage>(image);
        return simImage ? &simImage->drawing : nullptr;
    }

    int imagesMade = 0;
};

}  // namespace tervala::sim
