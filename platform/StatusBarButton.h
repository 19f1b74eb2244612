#pragma once

#include <memory>
#include <string>

#include "platform/AttributedString.h"
#include "platform/Image.h"

namespace tervala {

// The button of a status-bar item: an image, a title beside it and a tooltip.
class StatusBarButton {
public:
    enum class ImagePosition { noImage = 0, imageOnly = 1, imageLeft = 2 };

    virtual ~StatusBarButton() = default;

    virtual void setImagePosition(ImagePosition position) = 0;
    virtual void setImage(std::shared_ptr<const Image> image) = 0;
    virtual void setAttributedTitle(const AttributedString& title) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
};

}  // namespace tervala
