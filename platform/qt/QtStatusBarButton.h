#pragma once

#include <functional>

#include <QIcon>

#include "platform/StatusBarButton.h"

namespace tervala::qt {

// The tray icon's look: the mark, with the title drawn as a badge in its corner (a tray icon
// has no room beside it), and the tool tip.
class QtStatusBarButton final : public StatusBarButton {
public:
    void setImagePosition(ImagePosition position) override { position_ = position; }
    void setImage(std::shared_ptr<const Image> image) override;
    void setAttributedTitle(const AttributedString& title) override;
    void setToolTip(const std::string& toolTip) override;

    // The icon as it is to be shown now, in the desktop's text colour.
    QIcon icon() const;
    const std::string& toolTip() const { return toolTip_; }
    const AttributedString& title() const { return title_; }

    // Told after each change; setting what is already there is none.
    std::function<void()> changed;

private:
    void notify() const;

    ImagePosition position_ = ImagePosition::noImage;
    std::shared_ptr<const Image> image_;
    AttributedString title_;
    std::string toolTip_;
};

}  // namespace tervala::qt
