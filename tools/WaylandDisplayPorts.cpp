#include "platform/atspi/AtspiWorkspace.h"
#include "platform/qt/NotificationToastPanel.h"
#include "platform/wayland/CommandHotKeys.h"
#include "platform/wayland/DataControlPasteboard.h"
#include "platform/wayland/LayerShellToastPanel.h"
#include "platform/wayland/MissingKeyEventPoster.h"
#include "platform/wayland/MissingPasteboard.h"
#include "platform/wayland/MissingToastPanel.h"
#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/UnseenSecureInput.h"
#include "platform/wayland/VirtualKeyboardPoster.h"
#include "platform/wayland/WaylandKeyLayouts.h"
#include "support/Logger.h"
#include "tools/DisplayPorts.h"

#include <cstdlib>
#include <stdexcept>

namespace tervala::tools {

namespace {

using wayland::WaylandConnection;

// A port the compositor could not give: said in the log, and to the user in the settings.
struct Lack {
    const char* logLine;
    const char* userLine;
};

constexpr Lack noVirtualKeyboard{
    "wayland: no zwp_virtual_keyboard_manager_v1: no synthetic keys, so no paste",
    "이 컴포지터는 가상 키보드(virtual-keyboard)를 주지 않아 붙여 넣을 수 없습니다."};
constexpr Lack noDataControl{
    "wayland: no zwlr_data_control_manager_v1: the clipboard cannot be saved, so no paste",
    "이 컴포지터는 백그라운드 클립보드(data-control)를 주지 않아 붙여 넣지 않습니다."};
constexpr Lack noLayerShell{
    "wayland: no zwlr_layer_shell_v1 and no notification server: the toast is not shown",
    "이 컴포지터는 레이어 셸(layer-shell)을 주지 않고 알림 서버도 없어 알림 말풍선을 보여 주지 "
    "못합니다."};

template <class Port, class Found>
std::unique_ptr<Port> orMissing(Found found, std::unique_ptr<Port> missing, const Lack& lack,
                                std::vector<std::string>& limits) {
    if (found) {
        return found;
    }
    appLog().error("%{public}s", lack.logLine);
    limits.emplace_back(lack.userLine);
    return missing;
}

}  // namespace

DisplayPorts DisplayPorts::wayland(const Context& context) {
    std::unique_ptr<WaylandConnection> probe = WaylandConnection::open();
    if (!probe) {
        throw std::runtime_error("no Wayland compositor answers at WAYLAND_DISPLAY");
    }
    std::string offered;
    for (const WaylandConnection::Global& global : probe->globals()) {
        offered +=
            (offered.empty() ? "" : ", ") + global.interface + " " + std::to_string(global.version);
    }
    appLog().log("wayland: the compositor offers %{public}s", offered);
    wayland::PortalInterfaces::logOffered();
    std::unique_ptr<wayland::XkbKeymap> keymap = wayland::XkbKeymap::fromEnvironment();
    if (!keymap) {
        throw std::runtime_error("xkbcommon cannot make a keymap for the program's keyboard");
    }
    auto layouts = std::make_unique<wayland::WaylandKeyLayouts>(std::move(keymap));
    std::vector<std::string> limits;

    std::unique_ptr<Pasteboard> pasteboard = orMissing<Pasteboard>(
        wayland::DataControlPasteboard::open(WaylandConnection::open()),
        std::make_unique<wayland::MissingPasteboard>(), noDataControl, limits);
    // Every key route pastes: without a clipboard of its own to paste from, the program would
    // paste the user's, so it sends no keys at all.
    std::unique_ptr<KeyEventPoster> keyboard = std::make_unique<wayland::MissingKeyEventPoster>();
    if (dynamic_cast<wayland::MissingPasteboard*>(pasteboard.get()) == nullptr) {
        keyboard = orMissing<KeyEventPoster>(
            wayland::VirtualKeyboardPoster::open(WaylandConnection::open(), layouts->keymap()),
            std::move(keyboard), noVirtualKeyboard, limits);
    }
    std::unique_ptr<ToastPanel> toast =
        wayland::LayerShellToastPanel::open(WaylandConnection::open());
    if (!toast && qt::NotificationToastPanel::available()) {
        appLog().log("wayland: no zwlr_layer_shell_v1: the toast is a desktop notification");
        toast = std::make_unique<qt::NotificationToastPanel>();
    }
    toast = orMissing<ToastPanel>(std::move(toast), std::make_unique<wayland::MissingToastPanel>(),
                                  noLayerShell, limits);
    // sway names its socket to the programs it starts, this one included.
    const bool onSway = std::getenv("SWAYSOCK") != nullptr;  // NOLINT(concurrency-mt-unsafe)
    auto hotKeys = std::make_unique<wayland::CommandHotKeys>(
        layouts->keymap(), context.programPath,
        onSway ? wayland::CommandHotKeys::Syntax::sway : wayland::CommandHotKeys::Syntax::plain);
    wayland::CommandHotKeys& commands = *hotKeys;
    appLog().log(
        "wayland: shortcuts come from the compositor's bindings running `%{public}s "
        "press quick|quality`",
        context.programPath);

    DisplayPorts ports{.keyLayouts = std::move(layouts),
                       .secureInput = std::make_unique<wayland::UnseenSecureInput>(),
                       .hotKeys = std::move(hotKeys),
                       .keyboard = std::move(keyboard),
                       .pasteboard = std::move(pasteboard),
                       .toastPanel = std::move(toast),
                       .workspace = std::make_unique<atspi::AtspiWorkspace>(
                           context.accessibility, context.desktopWorkspace, std::move(limits)),
                       .activeWindowOrigin = {},
                       .applicationsWithWindows = {},
                       .press = [&commands](const std::string& word) {
                           const std::optional<std::uint32_t> number =
                               wayland::CommandHotKeys::pressedNumber(word);
                           return number && commands.press(*number);
                       }};
    return ports;
}

}  // namespace tervala::tools
