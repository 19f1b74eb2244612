#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/VectorImage.h"

namespace tervala {

// Draws vector images into the platform's own images.
class ImageFactory {
public:
    virtual ~ImageFactory() = default;

    virtual std::shared_ptr<const Image> makeImage(const VectorImage& drawing) = 0;
};

}  // namespace tervala
