/*
 * Shows the program's state in the menu bar and turns menu choices into calls on the owner, the
 * permission monitor and the application. The icon and the menu both combine a live reading of the
 * permission with the remembered packInstalled flag, which the delegate and recheckPack() write.
 * Opening the menu refreshes the icon, rebuilds the items from the current state and starts a new
 * question about the pack. A chosen item comes back as its action name and is dispatched from
 * there. install() must run before the icon can show anything.
 */
#include "Tervala/app/StatusMenu.h"

#include "Tervala/app/AppInfo.h"
#include "Tervala/engines/AIProvider.h"
#include "support/Spawn.h"

namespace tervala {

namespace {

// The target is the menu's delegate, so the action name returns through performMenuAction() and
// must be one that it knows.
MenuItem action(std::string title, std::string action, std::string keyEquivalent = "") {
    MenuItem item;
    item.title = std::move(title);
    item.action = std::move(action);
    item.target = MenuItem::Target::delegate;
    item.keyEquivalent = std::move(keyEquivalent);
    return item;
}

MenuItem information(std::string title) {
    MenuItem item;
    item.title = std::move(title);
    item.isEnabled = false;
    return item;
}

AttributedString warningTitle() {
    return AttributedString{StatusMenu::warningSign, Color{Color::Named::systemOrange},
                            Font{13, Font::Weight::bold}, 1};
}

}  // namespace

// The delegate passes itself in while it is still being constructed, so the owner is only stored
// here and must not be called.
StatusMenu::StatusMenu(Ports ports, Owner& owner) : ports_(ports), owner_(owner) {}

void StatusMenu::install() {
    statusItem_ = ports_.statusBar.statusItemWithLength(StatusBar::variableLength);
    // The image goes to the left so that the warning title stands beside the mark and does not
    // replace it.
    if (StatusBarButton* button = statusItem_->button()) {
        button->setImagePosition(StatusBarButton::ImagePosition::imageLeft);
    }
    statusItem_->setMenu(Menu{}, this);
}

void StatusMenu::updateIcon() {
    // Before install() there is no status item, and an update then does nothing.
    StatusBarButton* button = statusItem_ ? statusItem_->button() : nullptr;
    if (!button) {
        return;
    }
    button->setImage(owner_.isBusy() ? menuBarMarkBusy() : menuBarMark());
    const std::string name = AppInfo::name(ports_.bundle);
    if (isReady()) {
        // An empty title removes a warning left by an earlier update.
        button->setAttributedTitle(AttributedString{});
        button->setToolTip(name + " — " + shortcutText(Shortcut::Slot::quick) + " 빠른 번역 · " +
                           shortcutText(Shortcut::Slot::quality) + " 고품질 번역");
    } else {
        button->setAttributedTitle(warningTitle());
        button->setToolTip(name + " — 준비가 덜 되었습니다. 눌러서 설정을 마치십시오.");
    }
}

void StatusMenu::menuNeedsUpdate(Menu& menu) {
    // The tool tip names the shortcuts in the layout of the moment, which may have changed.
    updateIcon();
    // The items are built anew each time, so those of the previous opening must go first.
    menu.items.clear();
    const bool trusted = ports_.accessibility.isProcessTrusted();
    if (!trusted) {
        menu.items.push_back(
            action("⚠︎ 손쉬운 사용 권한 켜기…", openPermissionAction));
    }
    if (!packInstalled) {
        menu.items.push_back(
            action("⚠︎ 영어 번역 언어팩 받기…", openSettingsAction));
    }
    // The separator belongs to the warnings: a finished setup gives 7 entries, one warning gives 9
    // and both give 10.
    if (!trusted || !packInstalled) {
        menu.items.push_back(MenuItem::separator());
    }
    menu.items.push_back(information("빠른 번역: " + shortcutText(Shortcut::Slot::quick)));
    menu.items.push_back(information("고품질 번역: " + shortcutText(Shortcut::Slot::quality) +
                                     " (" + toolName() + ")"));
    menu.items.push_back(MenuItem::separator());
    menu.items.push_back(action("설정 열기…", openSettingsAction, ","));
    MenuItem login = action("로그인할 때 자동 실행", toggleLoginAction);
    // Any status but enabled shows as off, the same test that toggleLogin() uses to choose the new
    // value.
    login.state = ports_.loginItems.status() == LoginItemService::Status::enabled
                      ? MenuItem::State::on
                      : MenuItem::State::off;
    menu.items.push_back(login);
    menu.items.push_back(MenuItem::separator());
    menu.items.push_back(action(AppInfo::name(ports_.bundle) + " 종료", quitAction, "q"));

    // The pack may have been installed elsewhere; the menu on screen stays as it is, the icon
    // and the next opening follow.
    spawn(ports_.loop, recheckPack(shared_from_this()));
}

// A name that matches none of the four actions is ignored.
void StatusMenu::performMenuAction(const std::string& name) {
    if (name == openPermissionAction) {
        openPermission();
    } else if (name == openSettingsAction) {
        openSettings();
    } else if (name == toggleLoginAction) {
        toggleLogin();
    } else if (name == quitAction) {
        quit();
    }
}

VectorImage StatusMenu::drawMark(double alpha, const std::string& accessibilityDescription) {
    const Color ink{Color::Named::black, alpha};
    VectorPath stroke;
    stroke.moveTo({2.6, 11.8});
    stroke.lineTo({7.4, 11.8});
    // The end point comes first, then the two control points; this short curve rounds the corner
    // between the horizontal and the vertical line.
    stroke.curveTo({8.6, 10.4}, {8.2, 11.8}, {8.6, 11.2});
    stroke.lineTo({8.6, 8.6});
    // The arch does not reach its control points' height of 4.2: its middle lies at y = (8.6 + 3 ×
    // 4.2 + 3 × 4.2 + 8.6) / 8 = 5.3.
    stroke.curveTo({15.2, 8.6}, {8.6, 4.2}, {15.2, 4.2});
    stroke.lineTo({15.2, 12.6});
    VectorPath dot;
    // A circle of radius 1.7 around (4.5, 6.7).
    dot.appendOvalInRect({2.8, 5.0, 3.4, 3.4});

    VectorImage image;
    image.size = {18, 18};
    image.steps = {
        {stroke, VectorImage::Step::Paint::stroke, ink, 1.9, VectorImage::LineCap::round,
         VectorImage::LineJoin::round},
        {dot, VectorImage::Step::Paint::fill, ink},
    };
    // The system tints a template image to suit the menu bar and uses only its opacity, so the ink
    // is plain black and the busy mark differs by alpha alone.
    image.isTemplate = true;
    image.accessibilityDescription = accessibilityDescription;
    return image;
}

bool StatusMenu::isReady() const {
    return ports_.accessibility.isProcessTrusted() && packInstalled;
}

// The stored shortcut is read on each call, so a changed one shows at the next update. A refused
// slot displayed as X gives "X (작동하지 않음)".
std::string StatusMenu::shortcutText(Shortcut::Slot slot) const {
    return Shortcut::stored(slot, ports_.defaults, ports_.conventions)
               .displayString(ports_.conventions, ports_.inputSources) +
           (ports_.hotKeys.isRefused(slot) ? refusedMark : "");
}

// Without a selected provider the menu says "꺼짐" in place of a tool name.
std::string StatusMenu::toolName() const {
    const auto provider = AIProvider::selected(ports_.defaults);
    return provider ? provider->displayName() : "꺼짐";
}

const std::shared_ptr<const Image>& StatusMenu::menuBarMark() {
    return cachedMark(menuBarMark_, markAlpha);
}

const std::shared_ptr<const Image>& StatusMenu::menuBarMarkBusy() {
    return cachedMark(menuBarMarkBusy_, busyMarkAlpha);
}

// Returns a reference to the cache field itself. The name goes into the image as its description
// when it is first made; later calls do not look at it again.
const std::shared_ptr<const Image>& StatusMenu::cachedMark(std::shared_ptr<const Image>& cache,
                                                           double alpha) {
    if (!cache) {
        cache = ports_.imageFactory.makeImage(drawMark(alpha, AppInfo::name(ports_.bundle)));
    }
    return cache;
}

// Takes the shared pointer by value, so the menu stays alive while the pack's state is awaited.
Task<void> StatusMenu::recheckPack(std::shared_ptr<StatusMenu> self) {
    const bool installed =
        co_await self->ports_.translator.packState() == Translator::PackState::installed;
    // Compared after the wait, against whatever the flag holds by then; an unchanged answer leaves
    // the icon alone.
    if (installed != self->packInstalled) {
        self->packInstalled = installed;
        self->updateIcon();
    }
}

void StatusMenu::openPermission() {
    ports_.permission.openSettings();
    owner_.showSettings();
}

void StatusMenu::openSettings() {
    owner_.showSettings();
}

void StatusMenu::toggleLogin() {
    // The system's status decides, not the check mark the menu showed.
    owner_.setLaunchAtLogin(ports_.loginItems.status() != LoginItemService::Status::enabled);
}

void StatusMenu::quit() {
    ports_.application.terminate();
}

}  // namespace tervala
