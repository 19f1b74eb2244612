#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/StatusBar.h"

namespace tervala::sim {

class SimStatusBarButton final : public StatusBarButton {
public:
    void setImagePosition(ImagePosition position) override { imagePosition = position; }
    void setImage(std::shared_ptr<const Image> newImage) override {
        image = std::move(newImage);
        notifyChanged();
    }
    void setAttributedTitle(const AttributedString& title) override {
        attributedTitle = title;
        notifyChanged();
    }
    void setToolTip(const std::string& text) override {
        toolTip = text;
        notifyChanged();
    }

    ImagePosition imagePosition = ImagePosition::noImage;
    std::shared_ptr<const Image> image;
    AttributedString attributedTitle;
    std::string toolTip;
    // Told after each change of the image, title or tooltip, so they can be followed over time.
    std::function<void()> changed;

private:
    void notifyChanged() const {
        if (changed) {
            changed();
        }
    }
};

// A status item whose menu a test can open and choose from, as the user would.
class SimStatusItem final : public StatusItem {
public:
    SimStatusItem(double length, bool hasButton) : length(length) {
        if (hasButton) {
            simButton.emplace();
        }
    }

    StatusBarButton* button() override { return simButton ? &*simButton : nullptr; }
    void setMenu(const Menu& newMenu, MenuDelegate* newDelegate) override {
        menu = newMenu;
        delegate = newDelegate;
    }

    // The user clicks the item: the delegate rebuilds the menu, which is then on the screen.
    const Menu& open() {
        if (delegate) {
            delegate->menuNeedsUpdate(menu);
        }
        return menu;
    }

    // The user chooses the first enabled item with this title in the open menu; tells whether
    // there was one.
    bool choose(const std::string& title) {
        for (const MenuItem& item : menu.items) {
            if (item.title != title || !item.isEnabled || item.isSeparator) {
                continue;
            }
            if (item.target == MenuItem::Target::delegate && delegate && !item.action.empty()) {
                delegate->performMenuAction(item.action);
            }
            return true;
        }
        return false;
    }

    const double length;
    std::optional<SimStatusBarButton> simButton;
    Menu menu;
    MenuDelegate* delegate = nullptr;
};

class SimStatusBar final : public StatusBar {
public:
    std::shared_ptr<StatusItem> statusItemWithLength(double length) override {
        items.push_back(std::make_shared<SimStatusItem>(length, itemsHaveButtons));
        if (items.back()->simButton) {
            items.back()->simButton->changed = buttonChanged;
        }
        return items.back();
    }

    bool showsItems() const override { return hasStatusArea; }

    // Whether the system gives new items a button.
    bool itemsHaveButtons = true;
    // Whether the desktop has a place that shows status items.
    bool hasStatusArea = true;
    // Given to the button of every item made from now on.
    std::function<void()> buttonChanged;
    std::vector<std::shared_ptr<SimStatusItem>> items;
};

}  // namespace tervala::sim
