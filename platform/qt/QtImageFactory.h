#pragma once

#include "platform/ImageFactory.h"
#include "platform/qt/QtImage.h"

namespace tervala::qt {

class QtImageFactory final : public ImageFactory {
public:
    std::shared_ptr<const Image> makeImage(const VectorImage& drawing) override {
        return std::make_shared<QtImage>(drawing);
    }
};

}  // namespace tervala::qt
